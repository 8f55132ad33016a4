#include "discsplit/window/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "discsplit/window/burn_dialog.h"
#include "discsplit/window/disc_contents_view.h"
#include "discsplit/window/form_layout.h"
#include "discsplit/window/survey_run.h"

namespace discsplit {

namespace {

QRect ToQRect(const FormRect& place) { return {place.x, place.y, place.width, place.height}; }

QString Utf8(const std::string& text) { return FromUtf8(text); }

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("discsplit"),
                QStringLiteral("discsplit")) {}

std::optional<std::string> QtSettingsStore::Read(std::string_view key) const {
  const QVariant value = settings_.value(FromUtf8(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtSettingsStore::Write(std::string_view key, const std::string& value) {
  settings_.setValue(FromUtf8(key), QString::fromStdString(value));
}

void QtSettingsStore::Clear() {
  settings_.clear();
  settings_.sync();
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  setFont(FormFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setAcceptDrops(true);

  ui.ListView1->setModel(&model_);
  QHeaderView* columns = ui.ListView1->horizontalHeader();
  columns->setSectionsClickable(true);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setSectionResizeMode(QHeaderView::Interactive);
  for (int column = 0; column < ColumnCount; ++column) {
    columns->resizeSection(column, ListColumnWidths[column]);
  }
  // One fixed height for every row: the view then places a row by arithmetic, so a hundred
  // thousand rows scroll and re-sort without measuring any of them.
  QHeaderView* rows = ui.ListView1->verticalHeader();
  rows->setMinimumSectionSize(1);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 4);

  // Made after the stored form's controls, so they are none of theirs, come after them in the
  // tab order and paint above them.
  panelToggle_ = new QToolButton(this);
  panelToggle_->setObjectName(QStringLiteral("PanelToggle"));
  panelToggle_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  panelToggle_->setAutoRaise(true);
  panelToggle_->setFocusPolicy(Qt::StrongFocus);
  panelToggle_->setToolTip(Utf8(PlanPanelCaptions().toggleTip));
  choicesLabel_ = new QLabel(this);
  choicesLabel_->setObjectName(QStringLiteral("PlanChoices"));
  choicesLabel_->setWordWrap(true);
  choicesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  surveyPanel_ = new SurveyPanel(this);
  planPanel_ = new PlanPanel(this);
  planPanel_->hide();
  planPanel_->SetChoices(actions_.Choices());
  AddDiscActions();
  ShowChoices();
  SetPanelOpen(false);
  connect(surveyPanel_, &SurveyPanel::cancelRequested, this, [this] {
    actions_.CancelSurvey();
    actions_.CancelWork();
  });
  connect(panelToggle_, &QToolButton::clicked, this, [this] { SetPanelOpen(!panelOpen_); });
  connect(planPanel_, &PlanPanel::choicesChanged, this, [this] { ChoicesChanged(); });
  connect(planPanel_, &PlanPanel::cataloguesRequested, this, [this] { ChooseCatalogues(); });
  connect(planPanel_, &PlanPanel::discClicked, this,
          [this](int disc) { actions_.Dispatch([this, disc] { actions_.ShowDiscContents(disc); }); });

  connect(ui.Button1, &QPushButton::clicked, this,
          [this] { actions_.Dispatch([this] { Button1Click(); }); });
  connect(ui.Button2, &QPushButton::clicked, this, [this] {
    if (!Busy()) actions_.Dispatch([this] { Button2Click(); });
  });
  // A sort during a survey would reorder the rows the survey is about to replace, and a click
  // can still be queued when the header stops taking them.
  connect(columns, &QHeaderView::sectionClicked, this, [this](int column) {
    if (!Busy()) actions_.Dispatch([this, column] { ListView1ColumnClick(column); });
  });
  // A double click on a row shows the contents of its disc.
  connect(ui.ListView1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    const int row = index.row();
    actions_.Dispatch([this, row] { actions_.ShowRowContents(row); });
  });
}

TForm1::~TForm1() { actions_.AbandonSurvey(); }

void TForm1::AddDiscActions() {
  QHBoxLayout* row = planPanel_->Actions();
  // The index goes only on discs this build makes.
  if (auto* index = planPanel_->findChild<QCheckBox*>(QStringLiteral("PlanDiscIndex"))) {
    index->setVisible(Form1Actions::MakesImages());
  }
  checksums_ = new QCheckBox(Utf8(PlanPanelCaptions().checksums), planPanel_);
  checksums_->setObjectName(QStringLiteral("PlanChecksums"));
  for (const PlanActionButton& action : PlanActionButtons()) {
    auto* button = new QPushButton(Utf8(action.caption), planPanel_);
    button->setObjectName(FromUtf8(action.name));
    row->addWidget(button);
    // The check box belongs to the catalogue; the other actions keep to the right.
    if (action.action == PlanAction::SaveCatalog) {
      row->addWidget(checksums_);
      row->addStretch();
    }
    connect(button, &QPushButton::clicked, this, [this, which = action.action] {
      actions_.Dispatch([this, which] { actions_.RunPlanAction(which, checksums_->isChecked()); });
    });
  }
}

void TForm1::ChooseCatalogues() {
  actions_.Dispatch([this] { actions_.ChooseCataloguesClick(); });
  planPanel_->SetChoices(actions_.Choices());
  ShowChoices();
}

void TForm1::ChoicesChanged() {
  const PlanChoices choices = planPanel_->Choices();
  // The choice needs catalogues to compare against: without them it asks for them first.
  if (choices.onlyNew && choices.after.empty()) return ChooseCatalogues();
  actions_.Dispatch([this, &choices] { actions_.SetChoices(choices); });
  // Whatever came of it, the panel shows the choices the actions hold.
  planPanel_->SetChoices(actions_.Choices());
  ShowChoices();
}

void TForm1::ShowChoices() {
  choicesLabel_->setText(Utf8(ChoicesSummary(actions_.Choices(), Form1Actions::MakesImages())));
}

void TForm1::SetPanelOpen(bool open) {
  if (!open) setMinimumHeight(0);
  if (open != panelOpen_) {
    panelOpen_ = open;
    resize(width(), open ? HeightWithPanel(height()) : HeightWithoutPanel(height()));
  }
  // Open, the panel keeps room for its choices and a bar or two.
  if (open) setMinimumHeight(MinimumHeightWithPanel());
  panelToggle_->setText(Utf8(PanelToggleText(open)));
  planPanel_->setVisible(open);
  LayOut();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TForm1::LayOut() {
  const FormLayout layout = LayOutForm(width(), height(), panelOpen_);
  ui.ListView1->setGeometry(ToQRect(layout.listView1));
  ui.Button1->setGeometry(ToQRect(layout.button1));
  ui.Button2->setGeometry(ToQRect(layout.button2));
  ui.Memo1->setGeometry(ToQRect(layout.memo1));
  panelToggle_->setGeometry(ToQRect(layout.panelToggle));
  choicesLabel_->setGeometry(ToQRect(layout.choices));
  planPanel_->setGeometry(ToQRect(layout.panel));
}

void TForm1::PlanShown(const ShownPlan* plan) { planPanel_->ShowPlan(plan); }

bool TForm1::ChooseFolder(std::string& directory) { return SelectDirectory(directory, this); }

bool TForm1::ExecuteSaveDialog(TSaveDialog& dialog) { return Execute(dialog, this); }

void TForm1::ShowErrorBox(const std::string& message) { discsplit::ShowErrorBox(this, message); }

void TForm1::ShowMessage(const std::string& message) { discsplit::ShowMessage(this, message); }

void TForm1::ShowInformation(const std::string& message) {
  discsplit::ShowInformation(this, message);
}

void TForm1::RowsChanging() { rowsReset_ = std::make_unique<EntryTableModel::RowsReset>(model_); }

void TForm1::RowsChanged() { rowsReset_.reset(); }

void TForm1::SurveyBegan() {
  focusBeforeSurvey_ = focusWidget();
  SetActionsEnabled(false);
  surveyPanel_->Begin(ui.ListView1->geometry(), ProgressBoxDelay);
}

void TForm1::SurveyEnded() {
  surveyPanel_->End();
  SetActionsEnabled(true);
  if (focusBeforeSurvey_ != nullptr) focusBeforeSurvey_->setFocus();
  focusBeforeSurvey_ = nullptr;
}

void TForm1::WaitForSurvey(SurveyJob& job) {
  SurveyRun run(job);
  QEventLoop waiting;
  connect(&run, &SurveyRun::progressed, surveyPanel_, &SurveyPanel::ShowProgress);
  connect(&run, &SurveyRun::finished, &waiting, &QEventLoop::quit);
  run.Start();
  // Ends when the survey does; also when the program quits.
  waiting.exec();
}

void TForm1::WaitForWork(WorkJob& job, const WorkBox& box) {
  focusBeforeSurvey_ = focusWidget();
  SetActionsEnabled(false);
  surveyPanel_->BeginWork(rect(), ProgressBoxDelay, box);
  {
    QEventLoop waiting;
    QObject mailbox;  // the job's wakes come here; those still queued go with it
    job.Start([&] {
      QMetaObject::invokeMethod(&mailbox, [&] {
        const WorkJob::Mail mail = job.TakeMail();
        if (mail.progress) surveyPanel_->ShowWork(*mail.progress);
        if (mail.ended) waiting.quit();
      }, Qt::QueuedConnection);
    });
    // Ends when the work does; also when the program quits.
    waiting.exec();
    job.StopWaking();
  }
  // Gone before whatever the work's end shows.
  surveyPanel_->End();
  SetActionsEnabled(true);
  if (focusBeforeSurvey_ != nullptr) focusBeforeSurvey_->setFocus();
  focusBeforeSurvey_ = nullptr;
}

std::optional<std::string> TForm1::AskPath(const PathQuestion& question) {
  return discsplit::AskPath(question, [this](const PathQuestion& asked) -> std::optional<std::string> {
    const QString start = FromSystemText(asked.start);
    const QString title = Utf8(asked.title);
    QString path;
    switch (asked.kind) {
      case PathQuestion::Kind::Folder:
        path = QFileDialog::getExistingDirectory(this, title, start);
        break;
      case PathQuestion::Kind::SaveFile:
        // The form's own save dialog asks no question before replacing a file; this one does.
        path = QFileDialog::getSaveFileName(this, title, start, Utf8(asked.filter));
        break;
      case PathQuestion::Kind::OpenFile:
        path = QFileDialog::getOpenFileName(this, title, start, Utf8(asked.filter));
        break;
      case PathQuestion::Kind::Catalogues: {
        const CataloguesTexts texts = CataloguesChoice();
        QMessageBox ask(QMessageBox::Question, title, Utf8(texts.question), QMessageBox::Cancel, this);
        QPushButton* files = ask.addButton(Utf8(texts.filesButton), QMessageBox::AcceptRole);
        QPushButton* folder = ask.addButton(Utf8(texts.folderButton), QMessageBox::AcceptRole);
        ask.exec();
        if (ask.clickedButton() == files) {
          std::string chosen;
          for (const QString& file : QFileDialog::getOpenFileNames(this, title, start, Utf8(asked.filter))) {
            chosen += (chosen.empty() ? "" : "\n") + ToSystemPath(file);
          }
          if (chosen.empty()) return std::nullopt;
          return chosen;
        }
        if (ask.clickedButton() == folder) path = QFileDialog::getExistingDirectory(this, title, start);
        break;
      }
      case PathQuestion::Kind::DiscToCheck: {
        const DiscToCheckTexts texts = DiscToCheckChoice();
        QMessageBox ask(QMessageBox::Question, title, Utf8(texts.question), QMessageBox::Cancel, this);
        QPushButton* image = ask.addButton(Utf8(texts.imageButton), QMessageBox::AcceptRole);
        QPushButton* folder = ask.addButton(Utf8(texts.folderButton), QMessageBox::AcceptRole);
        ask.exec();
        if (ask.clickedButton() == image) {
          path = QFileDialog::getOpenFileName(this, Utf8(texts.imageTitle), start, Utf8(asked.filter));
        } else if (ask.clickedButton() == folder) {
          path = QFileDialog::getExistingDirectory(this, Utf8(texts.folderTitle), start);
        }
        break;
      }
    }
    if (path.isEmpty()) return std::nullopt;
    return ToSystemPath(path);
  });
}

std::optional<int32_t> TForm1::AskDiscNumber(int32_t most) {
  if (Seams().choosePath) return FormFace::AskDiscNumber(most);
  bool ok = false;
  const DiscNumberTexts texts = DiscNumberQuestion();
  const int chosen =
      QInputDialog::getInt(this, Utf8(texts.title), Utf8(texts.prompt), 1, 1, most, 1, &ok);
  if (!ok) return std::nullopt;
  return chosen;
}

void TForm1::ShowDiscContents(const DiscContents& contents) {
  DiscContentsView view(contents, this);
  view.exec();
}

std::optional<BurnChoice> TForm1::AskBurn(const BurnChoice& proposed) {
  return AskBurnChoice(proposed, [this](const BurnChoice& shown) -> std::optional<BurnChoice> {
    BurnDialog dialog(shown, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
  });
}

std::optional<std::string> TForm1::AskNextDisc(const DiscPrompt& prompt) {
  return AskForDisc(prompt, [this](const DiscPrompt& shown) -> std::optional<std::string> {
    InsertDiscBox box(shown, this);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.Drive();
  });
}

void TForm1::SetActionsEnabled(bool enabled) {
  ui.Button1->setEnabled(enabled);
  ui.Button2->setEnabled(enabled);
  ui.ListView1->horizontalHeader()->setSectionsClickable(enabled);
  planPanel_->SetEnabled(enabled);
  if (enabled) {
    unsetCursor();
  } else {
    setCursor(Qt::BusyCursor);
  }
}

std::optional<std::string> TForm1::FolderOfDrop(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  std::vector<std::string> dropped;
  for (const QUrl& url : data->urls()) {
    // What is no local file is nothing to choose.
    if (!url.isLocalFile()) return std::nullopt;
    // Without the trailing separator a folder's URL may carry, as the chooser gives it.
    dropped.push_back(ToSystemPath(QDir::cleanPath(url.toLocalFile())));
  }
  return DroppedFolder(dropped);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!Busy() && FolderOfDrop(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<std::string> folder = FolderOfDrop(event->mimeData());
  if (Busy() || !folder) return;
  event->acceptProposedAction();
  // After the drop has ended: the survey waits in an event loop of its own.
  const std::string chosen = *folder;
  QMetaObject::invokeMethod(this, [this, chosen] {
    actions_.Dispatch([this, &chosen] { actions_.ChooseGivenFolder(chosen); });
  }, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    actions_.AbandonSurvey();
    surveyPanel_->End();
  }
  QWidget::closeEvent(event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (Busy() && event->key() == Qt::Key_Escape) {
    surveyPanel_->Cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace discsplit
