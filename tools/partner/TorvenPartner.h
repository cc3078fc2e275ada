// A partner program's side of the exchange with a running torven: a shared block of its
// own, the command channel, and the datasets and parameters that travel through them.
// Plain C++ with no display; link torven_partner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data/Dataset.h"

namespace torven {

class TorvenPartner {
 public:
  TorvenPartner() = default;
  ~TorvenPartner();  // the block is removed, the connection closed
  TorvenPartner(const TorvenPartner&) = delete;
  TorvenPartner& operator=(const TorvenPartner&) = delete;

  // Makes a block of blockSize bytes (at least 256) under a fresh key, connects to the
  // socket at socketPath, and attaches the window to the block (two commands 150), checking
  // that it wrote its identification. false with *error set when any step fails.
  bool Connect(const std::string& socketPath, std::size_t blockSize, std::string* error);

  // Sends one command and waits until the window has handled it (at most timeoutMs).
  bool Command(int id, int lParam, std::string* error);

  // Each writes its parameters at the start of the block and posts the command with lParam 1.
  bool Extrema(double xmin, double ymin, double xmax, double ymax, std::string* error);
  bool Grid(int xTicks, int yTicks, std::string* error);
  bool Color(int red, int green, int blue, std::string* error);
  bool Aspect(double ratio, std::string* error);
  bool Open(const std::string& path, std::string* error);  // at most 255 bytes
  bool Expression(const std::string& text, std::string* error);  // at most 255 bytes
  // The dataset as a block of 32-bit floats (two values per row, at most 65535 rows), then
  // command 151 (the window plots it as "Import") and a Redraw.
  bool Send(const Dataset& dataset, std::string* error);
  // Command 152: the window's active dataset; null with *error set when none came (no
  // active dataset, or one larger than the block).
  std::unique_ptr<Dataset> Get(std::string* error);

  std::uint8_t* Block() { return m_block; }
  std::size_t BlockSize() const { return m_size; }
  std::uint32_t Key() const { return m_key; }
  int timeoutMs = 10000;

 private:
  bool PutText(const std::string& text, std::string* error);
  int m_fd = -1;
  int m_shm = -1;
  std::uint8_t* m_block = nullptr;
  std::size_t m_size = 0;
  std::uint32_t m_key = 0;
  std::string m_name;
};

}  // namespace torven
