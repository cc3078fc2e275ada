// The partner exchange and Help > About.
#include "app/ExchangeCommands.h"

#include "app/Dialog.h"
#include "data/Workspace.h"
#include "plot/PlotState.h"

namespace torven {

// Collects a key over two calls, with m_key as the state between them: zero means the low half is
// awaited, nonzero without m_ready means the high half is. Halves 0x1234 and then 0x5678 give
// 0x56781234.
void Exchange::TakeKeyHalf(std::int32_t value) {
  if (m_ready) {
    // A new attachment begins: the old block is let go.
    m_key = 0;
    m_ready = false;
    m_block.reset();
  }
  // The mask drops sign extension: -21555 arrives as 0xFFFFABCD and counts as 0xABCD.
  const std::uint32_t half = static_cast<std::uint32_t>(value) & 0xFFFF;
  if (m_key == 0) {
    m_key = half;  // the low half
    return;
  }
  m_key |= half << 16;
  m_block = m_open(m_key);
  if (!m_block ||
      !m_block->Write(0, EXCHANGE_IDENTIFICATION, sizeof EXCHANGE_IDENTIFICATION)) {
    // Forgetting the key as well makes the next half count as a low one again.
    m_block.reset();
    m_key = 0;
    return;
  }
  // Set last, so Block() and Read() give nothing until the identification is written.
  m_ready = true;
}

bool Exchange::Read(std::size_t offset, void* out, std::size_t n) const {
  return m_ready && m_block && m_block->Read(offset, out, n);
}

// Succeeds even if attaching failed; Ready() tells.
CommandOutcome ExchangeAttachCommand::Run(CommandContext& context, NoParams) {
  context.Partners().TakeKeyHalf(context.Call().value);
  return Done();
}

CommandOutcome ExchangeReceiveCommand::Run(CommandContext& context, NoParams) {
  ExchangeBlock* block = context.Partners().Block();
  if (!block) return Cancelled();
  Dataset* d = ImportBlock(context.Data(), *block);
  if (!d) return Cancelled();
  context.Plot().AddPlot(d);
  context.Plot().FitHome();
  context.Plot().GoHome();
  return Done("Dataset received from Rav Ara.");
}

// Sends the active dataset; without one, or without a ready block, it is cancelled.
CommandOutcome ExchangeSendCommand::Run(CommandContext& context, NoParams) {
  const Dataset* d = context.Plot().ActiveDataset();
  ExchangeBlock* block = context.Partners().Block();
  if (!d || !block) return Cancelled();
  if (!ExportBlock(*d, *block)) return Cancelled();
  return Done("Dataset sent to Rav Ara.");
}

CommandOutcome AboutCommand::Run(CommandContext& context, NoParams) {
  AboutDialog about(context.Partners().socketPath);
  context.Services().RunDialog(about);
  return Done();
}

}  // namespace torven
