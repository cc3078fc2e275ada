// The export dialog's logic: sizes in pixels, centimetres or inches at a resolution.
#include "app/ExportDialog.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "data/Text.h"

namespace torven {

namespace {

// A number typed in a field (blanks around it allowed); NaN when there is none.
double Number(const std::string& text) {
  const std::string_view number = Trimmed(text);
  double v = NAN;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  return !number.empty() && ec == std::errc() && end == number.data() + number.size() ? v : NAN;
}

// Pixels a unit holds at dpi.
double PixelsPer(const std::string& unit, double dpi) {
  return unit == "cm" ? dpi / 2.54 : unit == "in" ? dpi : 1.0;
}

std::string UnitOf(DialogControls& controls) {
  return controls.IsChecked(kExportCm)       ? "cm"
         : controls.IsChecked(kExportInches) ? "in"
                                                 : "px";
}

}  // namespace

bool ImageSizeIn(double width, double height, const std::string& unit, int dpi, ImageSize& size,
                 std::string& error) {
  const double perUnit = PixelsPer(unit, dpi);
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

void ExportDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(kExportWidth, std::to_string(m_size.width));
  controls.SetText(kExportHeight, std::to_string(m_size.height));
  controls.SetText(kExportDpi, std::to_string(m_size.dpi));
  controls.SetCheck(kExportPixels, true);
  m_unit = "px";
  m_shown[0] = std::to_string(m_size.width);
  m_shown[1] = std::to_string(m_size.height);
  m_pixels[0] = m_size.width;
  m_pixels[1] = m_size.height;
  m_dpi = m_size.dpi;
  controls.SetFocus(kExportWidth);
}

int ExportDialog::OnButton(int id, DialogControls& controls) {
  if (id != kExportPixels && id != kExportCm && id != kExportInches) return id;
  const std::string unit = UnitOf(controls);
  const double dpi = Number(controls.GetText(kExportDpi));
  if (unit == m_unit || !(dpi > 0)) return KEEP_OPEN;
  const int fields[2] = {kExportWidth, kExportHeight};
  for (int i = 0; i < 2; ++i) {
    const std::string typed = controls.GetText(fields[i]);
    const double v = Number(typed);
    if (!std::isfinite(v)) continue;  // what is not a number stays for the user to mend
    // A number as it was shown stands for the pixels it was made from; a typed one for itself.
    if (typed != m_shown[i] || dpi != m_dpi) m_pixels[i] = v * PixelsPer(m_unit, dpi);
    char text[32];
    std::snprintf(text, sizeof text, unit == "px" ? "%.0f" : "%.2f",
                  m_pixels[i] / PixelsPer(unit, dpi));
    m_shown[i] = text;
    controls.SetText(fields[i], text);
  }
  m_unit = unit;
  m_dpi = dpi;
  return KEEP_OPEN;
}

int ExportDialog::OnOK(DialogControls& controls) {
  const std::string unit = UnitOf(controls);
  const double dpi = Number(controls.GetText(kExportDpi));
  const int wholeDpi =
      std::isfinite(dpi) && std::fabs(dpi) < 1e6 ? static_cast<int>(std::lround(dpi)) : 0;
  m_error.clear();
  // A size that makes no image leaves its reason in m_error: the window says it.
  ImageSizeIn(Number(controls.GetText(kExportWidth)),
              Number(controls.GetText(kExportHeight)), unit, wholeDpi, m_size, m_error);
  return kDialogOk;
}

}  // namespace torven
