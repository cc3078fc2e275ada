// The partner's commands through the plot window, with the block in this process's memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ScriptedServices.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "io/LittleEndian.h"

using namespace torven;

namespace {

// Drives a PlotWindow through its command entry points against a MemoryBlock that the test can
// read and write directly. A test writes header fields, values or parameters into the block,
// issues a command, then checks the active dataset, the recorded panes and boxes, or the block's
// own bytes. The opener passes ownership of a new block to the window, while the fixture keeps a
// plain pointer to it. Attach therefore has to succeed before Bytes or Fill is used, and again
// after m_size changes, since the size is read only when a block is opened.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window = std::make_unique<PlotWindow>(m_services, std::vector<std::string>{});
    m_window->SetExchangeOpener([this](std::uint32_t key) -> std::unique_ptr<ExchangeBlock> {
      m_keys.push_back(key);
      // m_block is left as it was here, so after a refused key it must not be used until another
      // Attach succeeds.
      if (key == 0xDEADBEEF) return nullptr;  // names no block
      auto block = std::make_unique<MemoryBlock>(m_size);
      // Taken before the return, which moves the block out and leaves the local pointer empty.
      m_block = block.get();
      return block;
    });
  }
  void Attach(std::uint32_t key = 0x12345678) {
    // The low half goes first: 0x12345678 is sent as 0x5678, then 0x1234. The halves pair up only
    // if no lone half was sent before.
    m_window->OnCommand(ID_EXCHANGE_ATTACH, static_cast<int>(key & 0xFFFF));
    m_window->OnCommand(ID_EXCHANGE_ATTACH, static_cast<int>(key >> 16));
  }
  // Fetched anew on each call, because a pointer kept across an Attach would still refer to the
  // earlier block.
  std::uint8_t* Bytes() { return m_block->Bytes().data(); }
  // A block of rows × k values of a type at offset 256.
  template <typename T>
  void Fill(std::uint32_t rows, std::uint32_t k, std::uint32_t type, const std::vector<T>& values) {
    // Nothing compares rows × k with the number of values, so a test can announce more than it
    // stores. The values themselves must fit behind offset 256, as the copy has no bounds check.
    StoreLe32(Bytes() + EXCHANGE_ROWS, rows);
    StoreLe32(Bytes() + EXCHANGE_COLUMNS, k);
    StoreLe32(Bytes() + EXCHANGE_TYPE, type);
    std::memcpy(Bytes() + EXCHANGE_VALUES, values.data(), values.size() * sizeof(T));
  }
  std::vector<std::pair<float, float>> Points() {
    std::vector<std::pair<float, float>> points;
    // Needs an active dataset; the pointer is used without a null check.
    const Dataset* d = m_window->Plot().ActiveDataset();
    for (int i = 0; i < d->GetPointCount(); ++i)
      points.emplace_back(d->GetPoints()[2 * i], d->GetPoints()[2 * i + 1]);
    return points;
  }
  // Declared before m_window so that it outlives the window, which reports its panes and boxes
  // here.
  ScriptedServices m_services;
  std::unique_ptr<PlotWindow> m_window;
  // Leaves 4096 - 256 = 3840 bytes for values: 960 floats or 480 doubles.
  std::size_t m_size = 4096;
  MemoryBlock* m_block = nullptr;
  std::vector<std::uint32_t> m_keys;
};

}  // namespace

TEST_F(ExchangeTest, AttachmentStates) {
  m_window->OnCommand(ID_EXCHANGE_ATTACH, 0x5678);
  EXPECT_FALSE(m_window->ExchangeReady());
  m_window->OnCommand(ID_EXCHANGE_ATTACH, 0x1234);
  ASSERT_TRUE(m_window->ExchangeReady());
  // Exactly one key after two commands: the first half alone must not call the opener.
  EXPECT_EQ(m_keys, (std::vector<std::uint32_t>{0x12345678}));
  EXPECT_EQ(std::memcmp(Bytes(), "TORVEN v1.0W", 13), 0);  // with its NUL
  // A third 150 starts a new attachment with a new low half.
  m_window->OnCommand(ID_EXCHANGE_ATTACH, 0x0001);
  EXPECT_FALSE(m_window->ExchangeReady());
  m_window->OnCommand(ID_EXCHANGE_ATTACH, 0x0002);
  EXPECT_EQ(m_keys.back(), 0x00020001u);
  // A key that names no block leaves the window detached.
  Attach(0xDEADBEEF);
  EXPECT_FALSE(m_window->ExchangeReady());
  EXPECT_EQ(m_window->ExchangeAttached(), false);
  m_window->OnCommand(ID_FILE_NEW);  // File New keeps an attachment
  Attach();
  m_window->OnCommand(ID_FILE_NEW);
  EXPECT_TRUE(m_window->ExchangeReady());
}

TEST_F(ExchangeTest, ReceiveMakesImportOfEveryType) {
  Attach();
  Fill<float>(3, 2, EXCHANGE_F32, {1, 10, 2, 20, 3, 30});
  // Five bytes, so the NUL goes along and ends the header after "head", whatever text stood behind
  // it.
  std::memcpy(Bytes(), "head", 5);
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  const Dataset* d = m_window->Plot().ActiveDataset();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetName(), "Import");
  EXPECT_EQ(d->GetHeader(), "head");
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(m_window->Plot().CurrentIndex(), 0);
  EXPECT_EQ(m_window->Plot().CurrentWindow(), (std::array<float, 4>{1, 3, 10, 30}));
  EXPECT_EQ(m_services.panes[0], "Dataset received from Rav Ara.");

  // 1 | 0x100 is 257, whose low 8 bits give one column. A single column supplies y, and x becomes
  // the row number counted from 1.
  Fill<float>(3, 1 | 0x100, EXCHANGE_F32, {7, 8, 9});  // only the low 8 bits of k count
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{1, 7}, {2, 8}, {3, 9}}));

  // Doubles are narrowed to float: 0.1 becomes 0.1f, and 1e300 exceeds the float range and arrives
  // as infinity without the dataset being refused.
  Fill<double>(1, 2, EXCHANGE_F64, {0.1, 1e300});
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(Points()[0].first, 0.1f);
  EXPECT_TRUE(std::isinf(Points()[0].second));

  // The bits 0x80000000 must be read as signed, which gives -2147483648, a power of two that float
  // holds exactly.
  Fill<std::uint32_t>(1, 2, EXCHANGE_I32_TOO, {2147483648u, 7});
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(Points()[0].first, -2147483648.0f);

  // 255 would arrive as -1 if the bytes were read as signed; 65535 below checks the same for 16
  // bits.
  Fill<std::uint8_t>(2, 1, EXCHANGE_U8, {255, 3});
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{1, 255}, {2, 3}}));
  Fill<std::int16_t>(1, 2, EXCHANGE_I16, {-5, 6});
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(Points()[0], (std::pair<float, float>{-5, 6}));
  Fill<std::uint16_t>(1, 2, EXCHANGE_U16, {65535, 6});
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(Points()[0].first, 65535.0f);

  // Rows: only the low 16 bits count.
  m_size = 256 + 70000 * 2 * 4;
  // Opens a block of the new size, 560256 bytes. All 70000 rows fit, so only the 16-bit cut can
  // bring the count down to 4464.
  Attach();
  std::vector<float> many(70000 * 2, 1.0f);
  Fill<float>(70000, 2, EXCHANGE_F32, many);
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(m_window->Plot().ActiveDataset()->GetPointCount(), 70000 - 65536);
}

TEST_F(ExchangeTest, ReceiveRefusesWhatItCannotRead) {
  Attach();
  const int datasets = m_window->GetWorkspace().GetCount();
  struct Case {
    std::uint32_t rows, k, type;
  } cases[] = {{3, 2, 7}, {3, 3, EXCHANGE_F32}, {3, 0, EXCHANGE_F32}, {0, 2, EXCHANGE_F32},
               {1000, 2, EXCHANGE_F64}};  // the last needs more than the 4096 bytes
  for (const Case& c : cases) {
    // Two floats are stored whatever the case says; only the header fields differ. The last case
    // announces 1000 * 2 * 8 = 16000 bytes.
    Fill<float>(c.rows, c.k, c.type, {1, 2});
    m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  }
  EXPECT_EQ(m_window->GetWorkspace().GetCount(), datasets);
  EXPECT_TRUE(m_services.boxes.empty());
}

TEST_F(ExchangeTest, SendWritesTheActiveDataset) {
  Attach();
  Fill<float>(2, 2, EXCHANGE_F32, {1, 2, 3, 4});
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  Dataset* d = m_window->Plot().ActiveDataset();
  d->SetHeader(std::string(200, 'h'));
  // Wipes what Fill and Receive left, so the values compared below can only come from Send.
  std::memset(Bytes(), 0, 512);
  m_window->OnCommand(ID_EXCHANGE_SEND);
  EXPECT_EQ(m_services.panes[0], "Dataset sent to Rav Ara.");
  EXPECT_EQ(LoadLe32(Bytes() + EXCHANGE_ROWS), 2u);
  EXPECT_EQ(LoadLe32(Bytes() + EXCHANGE_COLUMNS), 2u);
  // The offset of the values plus 2 rows * 2 columns * 4 bytes, 272 in all.
  EXPECT_EQ(LoadLe32(Bytes() + EXCHANGE_TOTAL), 256u + 16);
  EXPECT_EQ(LoadLe32(Bytes() + EXCHANGE_TYPE), 5u);
  float values[4];
  std::memcpy(values, Bytes() + EXCHANGE_VALUES, sizeof values);
  EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{1, 2, 3, 4}));
  // 128 header characters without a NUL: received back, exactly 128.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes()), 128), std::string(128, 'h'));
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(m_window->Plot().ActiveDataset()->GetHeader(), std::string(128, 'h'));

  // A complex dataset goes with three values per point, which Receive refuses.
  auto complex = std::make_unique<ComplexDataset>(2, "C", "");
  // Has to precede the move into the workspace, which leaves this pointer empty.
  complex->ComputeExtrema();
  m_window->Plot().AddPlot(m_window->GetWorkspace().Add(std::move(complex)));
  m_window->OnCommand(ID_EXCHANGE_SEND);
  EXPECT_EQ(LoadLe32(Bytes() + EXCHANGE_COLUMNS), 3u);
  const int datasets = m_window->GetWorkspace().GetCount();
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(m_window->GetWorkspace().GetCount(), datasets);

  // Too big for the block: nothing written.
  m_services.answers = {"0 1000 1"};
  // From 0 to 1000 in steps of 1 makes 1001 points, or 8008 bytes of float pairs against 3840
  // available. A send that went through would change the column field from 3 to 2.
  m_window->OnCommand(ID_MATH_TEMPLATE);
  m_services.panes.clear();
  m_window->OnCommand(ID_EXCHANGE_SEND);
  EXPECT_EQ(LoadLe32(Bytes() + EXCHANGE_COLUMNS), 3u);
  EXPECT_TRUE(m_services.panes.empty());
}

TEST_F(ExchangeTest, ParameterCommandsReadTheBlockOnlyWhenAttached) {
  TempDir dir;
  m_window->OpenFile(dir.Write("q.dat", "0 0\n1 1\n"));
  const int views = m_window->Plot().ViewCount();
  const int datasets = m_window->GetWorkspace().GetCount();
  for (int id : {ID_PLOT_EXTREMA, ID_PLOT_GRID, ID_PLOT_COLOR, ID_VIEW_ASPECT, ID_FILE_OPEN,
                 ID_MATH_EXPRESSION, ID_EXCHANGE_RECEIVE, ID_EXCHANGE_SEND})
    m_window->OnCommand(id, 1);  // not attached: nothing at all
  EXPECT_EQ(m_window->Plot().ViewCount(), views);
  EXPECT_EQ(m_window->GetWorkspace().GetCount(), datasets);
  EXPECT_TRUE(m_services.boxes.empty());
  EXPECT_TRUE(m_services.dialogs.empty());

  Attach();
  // The block holds both minima first, while CurrentWindow gives the x pair and then the y pair,
  // hence {1, 3, 2, 4}.
  const double window[4] = {1, 2, 3, 4};  // xmin, ymin, xmax, ymax
  std::memcpy(Bytes(), window, sizeof window);
  m_window->OnCommand(ID_PLOT_EXTREMA, 1);
  EXPECT_EQ(m_window->Plot().CurrentWindow(), (std::array<float, 4>{1, 3, 2, 4}));
  // Limits that are no finite float make no view.
  const int attached = m_window->Plot().ViewCount();
  // 1e300 is a finite double but overflows float, so it is refused like the infinities.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
    const double limits[4] = {0, 0, bad, 1};
    std::memcpy(Bytes(), limits, sizeof limits);
    m_window->OnCommand(ID_PLOT_EXTREMA, 1);
    EXPECT_EQ(m_window->Plot().ViewCount(), attached) << bad;
  }
  // Parameters start at offset 0 in a layout that depends on the command, so they are written just
  // before the command that reads them.
  const std::int16_t ticks[2] = {3, 5};
  std::memcpy(Bytes(), ticks, sizeof ticks);
  m_window->OnCommand(ID_PLOT_GRID, 1);
  int nx, ny;
  m_window->Plot().GetGrid().GetTicks(nx, ny);
  EXPECT_EQ(std::make_pair(nx, ny), std::make_pair(3, 5));
  const std::uint32_t colour = Rgb(1, 2, 3);
  std::memcpy(Bytes(), &colour, sizeof colour);
  m_window->OnCommand(ID_PLOT_COLOR, 1);
  EXPECT_EQ(m_window->Plot().List().Active()->m_color, Rgb(1, 2, 3));
  const double ratio = 20;
  std::memcpy(Bytes(), &ratio, sizeof ratio);
  m_window->OnCommand(ID_VIEW_ASPECT, 1);
  EXPECT_EQ(m_services.boxes.back(), "Illegal aspect ratio");
  std::strcpy(reinterpret_cast<char*>(Bytes()), "Y=Y+1");
  m_window->OnCommand(ID_MATH_EXPRESSION, 1);
  // Index 3 is the y of the second point, raised from 1 to 2.
  EXPECT_EQ(m_window->Plot().ActiveDataset()->GetPoints()[3], 2.0f);
  const std::string other = dir.Write("other.dat", "5 5\n6 6\n");
  std::strcpy(reinterpret_cast<char*>(Bytes()), other.c_str());
  m_window->OnCommand(ID_FILE_OPEN, 1);
  EXPECT_EQ(m_window->GetWorkspace().GetCount(), datasets + 1);
  EXPECT_TRUE(m_services.openFilters.empty());  // no dialog
}

// A partner's command shows no box: no one may be at the window while every partner waits.
TEST_F(ExchangeTest, APartnerCommandSaysWhatWentWrongInTheStatusBar) {
  TempDir dir;
  m_window->OpenFile(dir.Write("q.dat", "0 0\n1 1\n"));
  m_window->OnPartnerCommand(ID_MATH_BIN, 1);  // no block attached: no parameters
  m_window->OnPartnerCommand(ID_VIEW_ASPECT, 0);  // asks its dialog: Cancel here
  Attach();
  const double ratio = 20;
  std::memcpy(Bytes(), &ratio, sizeof ratio);
  m_window->OnPartnerCommand(ID_VIEW_ASPECT, 1);
  EXPECT_TRUE(m_services.boxes.empty());
  EXPECT_EQ(m_services.panes[0], "Illegal aspect ratio");
  // The same command from the menu still shows its box.
  m_window->OnCommand(ID_VIEW_ASPECT, 1);
  // Exactly one box, so the partner's commands before it added none.
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"Illegal aspect ratio"}));
}

TEST_F(ExchangeTest, ABlockThatShrinksIsNotReadPastItsEnd) {
  Attach();
  Fill<float>(3, 2, EXCHANGE_F32, {1, 10, 2, 20, 3, 30});
  // Eight bytes hold one point of the three announced. Receive must measure the block as it is now
  // and make no partial dataset.
  m_block->Bytes().resize(256 + 8);  // the partner cut it after attaching
  m_window->OnCommand(ID_EXCHANGE_RECEIVE);
  EXPECT_EQ(m_window->Plot().ActiveDataset(), nullptr);
  m_block->Bytes().resize(16);
  const int views = m_window->Plot().ViewCount();
  m_window->OnCommand(ID_PLOT_EXTREMA, 1);  // 32 bytes of parameters are not there
  EXPECT_EQ(m_window->Plot().ViewCount(), views);
}
