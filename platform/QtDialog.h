// Real Qt dialogs built from the dialog templates, running a dialog's logic.
#pragma once

#include <QDialog>
#include <map>

#include "app/Dialog.h"

class QWidget;

namespace torven {

// Builds the template's widgets (dialog units scaled to the font), gives the logic its
// controls by id, and runs modally: the logic's end code, kDialogCancel for Cancel, Esc or the
// close box.
int RunQtDialog(DialogLogic& logic, QWidget* parent);

}  // namespace torven
