// The export dialog's logic: sizes in pixels, centimetres or inches at a resolution.
#include "app/ExportDialog.h"

#include <charconv>
#include <cmath>

namespace torven {

namespace {

// A number typed in a field (blanks around it allowed); NaN when there is none.
double Number(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return NAN;
  const std::size_t last = text.find_last_not_of(" \t");
  double v = NAN;
  const auto [end, ec] = std::from_chars(text.data() + first, text.data() + last + 1, v);
  return ec == std::errc() && end == text.data() + last + 1 ? v : NAN;
}

}  // namespace

bool ImageSizeIn(double width, double height, const std::string& unit, int dpi, ImageSize& size,
                 std::string& error) {
  const double perUnit = unit == "cm" ? dpi / 2.54 : unit == "in" ? dpi : 1.0;
  const double w = std::round(width * perUnit), h = std::round(height * perUnit);
  if (dpi < EXPORT_DPI_MIN || dpi > EXPORT_DPI_MAX) {
    error = "The resolution must be from 24 to 2400 dpi.";
    return false;
  }
  if (!(w >= 1 && h >= 1)) {
    error = "Width and height must be positive numbers.";
    return false;
  }
  if (w > EXPORT_PIXELS_MAX || h > EXPORT_PIXELS_MAX) {
    error = "The image would be " + std::to_string(static_cast<long long>(w)) + " x " +
            std::to_string(static_cast<long long>(h)) + " pixels; at most 20000 a side.";
    return false;
  }
  size = {static_cast<int>(w), static_cast<int>(h), dpi};
  return true;
}

void CExportDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(IDC_EXPORT_WIDTH, std::to_string(m_size.width));
  controls.SetText(IDC_EXPORT_HEIGHT, std::to_string(m_size.height));
  controls.SetText(IDC_EXPORT_DPI, std::to_string(m_size.dpi));
  controls.SetCheck(IDC_EXPORT_PIXELS, true);
  controls.SetFocus(IDC_EXPORT_WIDTH);
}

int CExportDialog::OnOK(DialogControls& controls) {
  const std::string unit = controls.IsChecked(IDC_EXPORT_CM)       ? "cm"
                           : controls.IsChecked(IDC_EXPORT_INCHES) ? "in"
                                                                   : "px";
  const double dpi = Number(controls.GetText(IDC_EXPORT_DPI));
  const int wholeDpi =
      std::isfinite(dpi) && std::fabs(dpi) < 1e6 ? static_cast<int>(std::lround(dpi)) : 0;
  m_error.clear();
  // A size that makes no image leaves its reason in m_error: the window says it.
  ImageSizeIn(Number(controls.GetText(IDC_EXPORT_WIDTH)),
              Number(controls.GetText(IDC_EXPORT_HEIGHT)), unit, wholeDpi, m_size, m_error);
  return IDOK;
}

}  // namespace torven
