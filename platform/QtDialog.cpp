// Real Qt dialogs built from the dialog templates, running a dialog's logic.
#include "platform/QtDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

namespace torven {

namespace {

// The controls of one running dialog, by id.
class QtControls : public DialogControls {
 public:
  // The first widget type that matches decides how the text is used; an unknown id or a widget of
  // another kind is left alone.
  void SetText(int id, const std::string& text) override {
    QString t = QString::fromStdString(text);
    if (auto* e = Find<QLineEdit>(id)) {
      e->setText(t);
      // Text put in by the program does not count as an edit: IsModified reports what the user has
      // typed since.
      e->setModified(false);
    } else if (auto* p = Find<QPlainTextEdit>(id)) {
      p->setPlainText(t);
      p->document()->setModified(false);
    } else if (auto* l = Find<QLabel>(id)) {
      l->setText(t);
    } else if (auto* table = Find<QTableWidget>(id)) {
      // A line a row, a tab between cells; the first line the column titles.
      const QStringList lines = t.split('\n');
      // split gives at least one line even for an empty text, so the row count below cannot go
      // negative. "A\tB\n1\t2\n3" makes two columns and two rows, the second with its first cell
      // only.
      const QStringList titles = lines.value(0).split('\t');
      table->clear();
      table->setColumnCount(titles.size());
      table->setHorizontalHeaderLabels(titles);
      table->setRowCount(lines.size() - 1);
      for (int r = 1; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split('\t');
        // Cells beyond the titles are dropped, and a short row leaves its last places without an
        // item. The table owns the items it is given.
        for (int c = 0; c < cells.size() && c < titles.size(); ++c)
          table->setItem(r - 1, c, new QTableWidgetItem(cells[c]));
      }
      table->resizeColumnsToContents();
    }
  }
  std::string GetText(int id) override {
    if (auto* e = Find<QLineEdit>(id)) return e->text().toStdString();
    // The widget ends its lines with \n alone; the logic gets \r\n, so "a\nb" comes back as four
    // characters.
    if (auto* p = Find<QPlainTextEdit>(id)) return p->toPlainText().replace("\n", "\r\n").toStdString();
    if (auto* l = Find<QLabel>(id)) return l->text().toStdString();
    return "";
  }
  void SetCheck(int id, bool checked) override {
    // Checking a radio button that was off emits toggled, so the logic's OnButton runs before this
    // returns.
    if (auto* b = Find<QAbstractButton>(id)) b->setChecked(checked);
  }
  bool IsChecked(int id) override {
    auto* b = Find<QAbstractButton>(id);
    return b && b->isChecked();
  }
  bool IsModified(int id) override {
    if (auto* e = Find<QLineEdit>(id)) return e->isModified();
    if (auto* p = Find<QPlainTextEdit>(id)) return p->document()->isModified();
    return false;
  }
  void AddString(int id, const std::string& text) override {
    if (auto* l = Find<QListWidget>(id)) l->addItem(QString::fromStdString(text));
  }
  int GetCurSel(int id) override {
    if (auto* table = Find<QTableWidget>(id)) return table->currentRow();
    auto* l = Find<QListWidget>(id);
    // A list can have a current item that is not selected, so both are asked. Without a choice the
    // result is -1, as it is for a table.
    return l && l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1;
  }
  void SetFocus(int id) override {
    // An unknown id leaves a null entry in the map; Find copes with it, since qobject_cast of null
    // is null.
    if (QWidget* w = m_widgets[id]) w->setFocus();
  }

  // Not owned: the widgets are children of the dialog. Controls with id -1 are not in here.
  std::map<int, QWidget*> m_widgets;

 private:
  template <class W>
  W* Find(int id) {
    auto it = m_widgets.find(id);
    return it == m_widgets.end() ? nullptr : qobject_cast<W*>(it->second);
  }
};

}  // namespace

// Widgets are made first, then the logic fills them, then labels grow to their final text, and
// only then does the modal loop run. The handlers hold references to locals of this function,
// which stay alive while exec blocks.
int RunQtDialog(DialogLogic& logic, QWidget* parent) {
  const DialogTemplate& t = logic.Template();
  QDialog dialog(parent);
  dialog.setWindowTitle(QString::fromUtf8(t.caption));
  dialog.setModal(true);
  // Dialog units: a quarter of the average character width across, an eighth of its height.
  QFontMetrics metrics(dialog.font());
  // With characters 8 pixels wide on average and 16 high, both units are 2 pixels, and a control
  // of 50 × 14 units becomes 100 × 28 pixels.
  const double ux = metrics.averageCharWidth() / 4.0, uy = metrics.height() / 8.0;
  auto geometry = [&](const ControlTemplate& c) {
    return QRect(int(c.x * ux), int(c.y * uy), int(c.width * ux), int(c.height * uy));
  };
  dialog.setFixedSize(int(t.width * ux), int(t.height * uy));
  QtControls controls;
  QButtonGroup* group = nullptr;
  int result = kDialogCancel;
  // Also holds the controls with id -1, which the map lacks but which must move when a label above
  // them grows.
  std::vector<QWidget*> placed;  // every control, in the template's order
  for (const ControlTemplate& c : t.controls) {
    QWidget* w = nullptr;
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
      case ControlKind::Edit: w = new QLineEdit(text, &dialog); break;
      case ControlKind::MultiLineEdit: w = new QPlainTextEdit(text, &dialog); break;
      case ControlKind::Static: {
        auto* label = new QLabel(text, &dialog);
        label->setWordWrap(true);
        label->setAlignment(t.centredText ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
      }
      case ControlKind::GroupBox: w = new QGroupBox(text, &dialog); break;
      case ControlKind::ListBox: w = new QListWidget(&dialog); break;
      case ControlKind::Table: {
        auto* table = new QTableWidget(&dialog);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
        // A row chosen is told to the logic as a press of the table (it stays open).
        const int id = c.id;
        // id is captured by value because it ends with this case. The row is -1 when no cell is
        // current, and the logic's return code is ignored.
        QObject::connect(table, &QTableWidget::currentCellChanged, &dialog,
                         [&, id](int row) {
                           if (row >= 0) logic.OnButton(id, controls);
                         });
        w = table;
        break;
      }
      case ControlKind::CheckBox: w = new QCheckBox(text, &dialog); break;
      case ControlKind::Radio: {
        auto* radio = new QRadioButton(text, &dialog);
        // The first radio button opens a group even without the flag; later ones join it until one
        // starts another.
        if (c.startsGroup || !group) group = new QButtonGroup(&dialog);
        group->addButton(radio);
        // A choice made is told to the logic as a press (the dialog stays open).
        const int id = c.id;
        // A change of choice emits toggled twice, for the button going off and the one going on;
        // only the latter is passed on.
        QObject::connect(radio, &QRadioButton::toggled, &dialog, [&, id](bool on) {
          if (on) logic.OnButton(id, controls);
        });
        w = radio;
        break;
      }
      case ControlKind::Button:
      case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, &dialog);
        button->setDefault(c.kind == ControlKind::DefaultButton);
        // Qt makes a dialog's push buttons auto-default, so a focused one would take Enter; this
        // keeps Enter for the template's default button.
        button->setAutoDefault(c.kind == ControlKind::DefaultButton);
        const int id = c.id;
        QObject::connect(button, &QPushButton::clicked, &dialog, [&, id] {
          // Cancel ends the dialog without asking the logic.
          if (id == kDialogCancel) {
            dialog.reject();
          } else {
            const int code = id == kDialogOk ? logic.OnOK(controls) : logic.OnButton(id, controls);
            if (code == DialogLogic::KEEP_OPEN) return;
            result = code;
            dialog.done(result);
          }
        });
        w = button;
        break;
      }
    }
    w->setGeometry(geometry(c));
    placed.push_back(w);
    if (c.id != -1) {
      w->setObjectName(QString::number(c.id));
      controls.m_widgets[c.id] = w;
    }
  }
  // Runs once every control is in the map, and before the labels are measured, as it may change
  // their text.
  logic.OnInitDialog(controls);
  // A text longer than its place (a long question) is never cut: its label grows to hold it,
  // what lies below moves down as much, and the dialog grows with it.
  int grown = 0;
  for (QWidget* w : placed) {
    auto* label = qobject_cast<QLabel*>(w);
    if (!label) continue;
    const QRect place = label->geometry();
    const int extra = label->heightForWidth(place.width()) - place.height();
    if (extra <= 0) continue;
    // A label at top 10, 20 high, that needs 50 has an extra of 30: a control at top 40 moves to
    // 70. Geometry is read afresh for each label, so the shifts of several labels add up.
    for (QWidget* other : placed)
      if (other != label && other->geometry().top() >= place.bottom()) other->move(other->x(), other->y() + extra);
    label->setGeometry(place.adjusted(0, 0, 0, extra));
    grown += extra;
  }
  // The size was fixed above, so it has to be fixed anew to grow.
  if (grown > 0) dialog.setFixedSize(dialog.width(), dialog.height() + grown);
  // Esc and the close box end in Rejected too, as does an end code of 0, which equals it.
  if (dialog.exec() == QDialog::Rejected) return kDialogCancel;
  return result;
}

}  // namespace torven
