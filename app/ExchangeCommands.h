// The partner exchange (attach a block by its key, receive and send a dataset) and Help >
// About, which names where partners connect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Command.h"
#include "io/ExchangeBlock.h"

namespace torven {

// The window's side of the exchange: the key command 150's two halves form, and the block it
// names once both arrived and it could be attached.
class Exchange {
 public:
  // How a key becomes a block (by default the shared memory object of that key).
  using Opener = std::function<std::unique_ptr<ExchangeBlock>(std::uint32_t key)>;

  bool Ready() const { return m_ready; }
  std::uint32_t Key() const { return m_key; }
  bool Attached() const { return m_block != nullptr; }
  ExchangeBlock* Block() const { return m_ready ? m_block.get() : nullptr; }
  void SetOpener(Opener open) { m_open = std::move(open); }
  // A half of the key: the first is the low half; with the second the block is attached
  // (a key that names no block of this user's, or too small a one, attaches nothing).
  void TakeKeyHalf(std::int32_t half);
  // n bytes at offset of the block, when it is attached and holds them.
  bool Read(std::size_t offset, void* out, std::size_t n) const;
  // Where partners connect, for the About box.
  std::string socketPath;

 private:
  std::uint32_t m_key = 0;
  std::unique_ptr<ExchangeBlock> m_block;
  bool m_ready = false;
  Opener m_open = OpenSharedBlock;
};

TORVEN_PLAIN_COMMAND(ExchangeAttachCommand);
// A dataset from the block, plotted; no repaint of its own (the partner asks for Redraw).
TORVEN_PLAIN_COMMAND(ExchangeReceiveCommand);
TORVEN_PLAIN_COMMAND(ExchangeSendCommand);
TORVEN_PLAIN_COMMAND(AboutCommand);

}  // namespace torven
