// The export dialog: an image's width and height in pixels, centimetres or inches, and its
// resolution.
#pragma once

#include <string>

#include "app/Dialog.h"
#include "app/WindowServices.h"

namespace torven {

constexpr int EXPORT_PIXELS_MAX = 20000;  // a side; larger images are refused
constexpr int EXPORT_DPI_MIN = 24;
constexpr int EXPORT_DPI_MAX = 2400;

class ExportDialog : public DialogLogic {
 public:
  explicit ExportDialog(ImageSize initial) : m_size(initial) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::Export); }
  // The size in pixels, the unit Pixels and the resolution.
  void OnInitDialog(DialogControls& controls) override;
  // Reads the numbers in the unit chosen; the size and whether it makes an image.
  int OnOK(DialogControls& controls) override;
  // Another unit chosen: the width and height shown are converted to it (at the resolution
  // shown), so that they name the same image.
  int OnButton(int id, DialogControls& controls) override;

  const ImageSize& Size() const { return m_size; }
  // Empty when the size makes an image, else why not.
  const std::string& Error() const { return m_error; }

 private:
  ImageSize m_size;
  std::string m_error;
  std::string m_unit = "px";  // of the numbers shown
  // The width and height as last shown, and the exact pixels they stand for: converting
  // back and forth does not round the size away.
  std::string m_shown[2];
  double m_pixels[2] = {0, 0};
  double m_dpi = 0;  // the resolution they were shown at
};

// A size in a unit ("px", "cm", "in") at dpi as pixels, rounded; false with the reason when
// the numbers make no image (not positive, more than EXPORT_PIXELS_MAX a side, a resolution
// outside EXPORT_DPI_MIN … EXPORT_DPI_MAX).
bool ImageSizeIn(double width, double height, const std::string& unit, int dpi, ImageSize& size,
                 std::string& error);

}  // namespace torven
