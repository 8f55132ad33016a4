// The actions that work from a computed plan without moving anything: the catalogue and the
// check of a burned disc (and, where the imaging layer is built, the disc images).

#include <QCheckBox>
#include <QLocale>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <stop_token>

#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/window/form1.h"
#ifdef DISCSPLIT_IMAGING
#include "discsplit/imaging/iso_disc_reader.h"
#include "discsplit/imaging/plan_images.h"
#endif
#include "discsplit/window/toolkit.h"
#include "discsplit/window/work_progress.h"

namespace discsplit {
namespace {

QString T(std::string_view chinese) { return QString::fromStdString(Tr("PlanPanel", chinese)); }
std::string S(std::string_view chinese) { return SystemText(Tr("PlanPanel", chinese)); }

QString Size(int64_t bytes) {
  return QLocale::c().toString(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

#ifdef DISCSPLIT_IMAGING

ImageReaderOpener TForm1::ImageReaders() {
  return [](const std::string& path) -> std::unique_ptr<DiscReader> {
    return std::make_unique<IsoDiscReader>(path);
  };
}

void TForm1::AddImageActions(QHBoxLayout& row) {
  auto* images = new QPushButton(T("制作光盘映像…"), planPanel_);
  images->setObjectName(QStringLiteral("MakeImages"));
  auto* lists = new QPushButton(T("写路径清单…"), planPanel_);
  lists->setObjectName(QStringLiteral("WritePathLists"));
  row.addWidget(images);
  row.addWidget(lists);
  connect(images, &QPushButton::clicked, this,
          [this] { actions_.Dispatch([this] { MakeImagesClick(); }); });
  connect(lists, &QPushButton::clicked, this,
          [this] { actions_.Dispatch([this] { PathListsClick(); }); });
}

void TForm1::MakeImagesClick() {
  const DiscPlan& plan = PlanForActions();
  const std::vector<PlannedImage> images = PlannedImages(ChosenDir, Table(), plan);
  const std::optional<std::string> outDir =
      ChoosePath("folder for images", T("映像保存到哪个目录？"), QString(), false, true);
  if (!outDir) return;
  WorkProgress progress(this, T("制作光盘映像"), T("取消"));
  ImagesOptions options;
  options.stop = progress.Token();
  options.progress = [&](const ImagesProgress& report) {
    progress.Show(T("第 %1 / %2 张盘：%3 / %4")
                      .arg(report.disc)
                      .arg(report.discCount)
                      .arg(Size(report.image.bytesWritten), Size(report.image.bytesPlanned)),
                  (report.disc - 1) * 1000 +
                      (report.image.bytesPlanned > 0
                           ? report.image.bytesWritten * 1000 / report.image.bytesPlanned
                           : 0),
                  static_cast<int64_t>(report.discCount) * 1000);
  };
  const ImagesMade made = WritePlannedImages(images, ChosenDir, *outDir, plan, options);
  std::string notice = Arg(Tr("PlanPanel", "已制作 %1 个映像，保存在 %2。"),
                           {std::to_string(made.files.size()), *outDir});
  if (made.stopped) notice += "\n" + Tr("PlanPanel", "已取消：其余的映像没有制作。");
  for (const std::string& file : made.overMedium) {
    notice += "\n" + Arg(Tr("PlanPanel", "%1 比所选光盘大；请在“光盘”中选真实的光盘再计算。"), {file});
  }
  ShowMessage(SystemText(notice));
}

void TForm1::PathListsClick() {
  const DiscPlan& plan = PlanForActions();
  const std::vector<PlannedImage> images = PlannedImages(ChosenDir, Table(), plan);
  const std::optional<std::string> outDir =
      ChoosePath("folder for path lists", T("路径清单保存到哪个目录？"), QString(), false, true);
  if (!outDir) return;
  const std::string script = WritePlannedPathLists(images, ChosenDir, *outDir);
  ShowMessage(SystemText(Arg(Tr("PlanPanel", "已写出 %1 张盘的路径清单；用 %2 制作或刻录。"),
                             {std::to_string(images.size()), script})));
}

#else

ImageReaderOpener TForm1::ImageReaders() { return nullptr; }

// Images need libisofs, which this build lacks.
void TForm1::AddImageActions(QHBoxLayout&) {}

#endif

std::optional<std::string> TForm1::ChoosePath(const std::string& purpose, const QString& title,
                                              const QString& filter, bool save, bool folder) {
  if (Seams().choosePath) return Seams().choosePath(purpose);
  const QString start = FromSystemText(ChosenDir);
  QString path;
  if (folder) {
    path = QFileDialog::getExistingDirectory(this, title, start);
  } else if (save) {
    // The form's own save dialog asks no question before replacing a file; this one does.
    path = QFileDialog::getSaveFileName(this, title, start, filter);
  } else {
    path = QFileDialog::getOpenFileName(this, title, start, filter);
  }
  if (path.isEmpty()) return std::nullopt;
  return ToSystemPath(path);
}

void TForm1::AddDiscActions() {
  QHBoxLayout* row = planPanel_->Actions();
  checksums_ = new QCheckBox(T("附带校验和（SHA-256）"), planPanel_);
  checksums_->setObjectName(QStringLiteral("PlanChecksums"));
  auto* catalogue = new QPushButton(T("保存目录清单…"), planPanel_);
  catalogue->setObjectName(QStringLiteral("SaveCatalog"));
  auto* verify = new QPushButton(T("校验光盘…"), planPanel_);
  verify->setObjectName(QStringLiteral("VerifyDisc"));
  row->addWidget(catalogue);
  row->addWidget(checksums_);
  row->addStretch();
  AddImageActions(*row);
  row->addWidget(verify);
  connect(catalogue, &QPushButton::clicked, this,
          [this] { actions_.Dispatch([this] { SaveCatalogClick(); }); });
  connect(verify, &QPushButton::clicked, this,
          [this] { actions_.Dispatch([this] { VerifyDiscClick(); }); });
}

const DiscPlan& TForm1::PlanForActions() {
  if (!actions_.LastPlan()) throw std::runtime_error(S("请先选择目录并点“计算优化”，再按规划操作。"));
  return *actions_.LastPlan();
}

void TForm1::SaveCatalogClick() {
  const DiscPlan& plan = PlanForActions();
  const std::optional<std::string> file =
      ChoosePath("catalogue to save", T("保存目录清单"),
                 T("HTML 索引 (*.html);;TSV 表 (*.tsv);;JSON (*.json)"), true, false);
  if (!file) return;
  WorkProgress progress(this, T("目录清单"), T("取消"));
  CatalogOptions options;
  options.checksums = checksums_->isChecked();
  options.stop = progress.Token();
  options.progress = [&](const CatalogProgress& report) {
    if (report.hashing) {
      progress.Show(T("正在计算校验和：%1 / %2 个文件，%3 / %4")
                        .arg(report.files)
                        .arg(report.filesTotal)
                        .arg(Size(report.bytes), Size(report.bytesTotal)),
                    report.bytes, report.bytesTotal);
    } else {
      progress.Show(T("正在读取目录：%1 个文件，%2").arg(report.files).arg(Size(report.bytes)), 0, 0);
    }
  };
  const std::optional<CatalogBuild> build = CatalogOfPlan(ChosenDir, Table(), plan, options);
  if (!build) return;  // cancelled: nothing written
  SaveCatalog(build->catalog, *file);
  std::string notice = Arg(Tr("PlanPanel", "目录清单已保存到 %1。"), {*file});
  if (!build->unhashed.empty()) {
    notice += "\n" + Arg(Tr("PlanPanel", "%1 个文件无法读取，没有校验和。"),
                         {std::to_string(build->unhashed.size())});
  }
  ShowMessage(SystemText(notice));
}

void TForm1::VerifyDiscClick() {
  const std::optional<std::string> catalogFile =
      ChoosePath("catalogue to read", T("选择目录清单"), T("目录清单 (*.tsv *.json)"), false, false);
  if (!catalogFile) return;
  const Catalog catalog = ReadCatalog(*catalogFile);
  const std::optional<std::string> discPath = ChooseDiscToCheck();
  if (!discPath) return;
  std::optional<int32_t> disc = DiscNumberFromName(*discPath);
  if (!disc) {
    if (Seams().choosePath) {
      const std::optional<std::string> number = Seams().choosePath("disc number");
      if (!number) return;
      disc = StrToInt(*number);
    } else {
      bool ok = false;
      const int chosen = QInputDialog::getInt(this, T("校验光盘"), T("这是第几张盘？"), 1, 1,
                                              std::max<int>(1, static_cast<int>(catalog.discs.size())),
                                              1, &ok);
      if (!ok) return;
      disc = chosen;
    }
  }
  std::unique_ptr<DiscReader> reader = OpenDiscReader(*discPath, ImageReaders());
  WorkProgress progress(this, T("校验光盘"), T("取消"));
  VerifyOptions options;
  options.stop = progress.Token();
  options.progress = [&](const VerifyProgress& report) {
    progress.Show(T("正在校验：%1 / %2 个文件").arg(report.files).arg(report.filesTotal),
                  report.bytesTotal > 0 ? report.bytes : report.files,
                  report.bytesTotal > 0 ? report.bytesTotal : report.filesTotal);
  };
  const std::optional<VerifyResult> result = VerifyDisc(catalog, *disc, *reader, options);
  if (!result) return;
  std::string report;
  for (const std::string& line : VerifyReport(*result)) report += line + "\n";
  report.pop_back();
  ShowMessage(SystemText(report));
}

std::optional<std::string> TForm1::ChooseDiscToCheck() {
  if (Seams().choosePath) return Seams().choosePath("disc to check");
  QMessageBox ask(QMessageBox::Question, T("校验光盘"),
                  T("要校验的是光盘映像文件，还是挂载的光盘或目录？"), QMessageBox::Cancel, this);
  QPushButton* image = ask.addButton(T("映像文件…"), QMessageBox::AcceptRole);
  QPushButton* folder = ask.addButton(T("光盘或目录…"), QMessageBox::AcceptRole);
  ask.exec();
  if (ask.clickedButton() == image) {
    return ChoosePath("disc to check", T("选择光盘映像"), T("光盘映像 (*.iso)"), false, false);
  }
  if (ask.clickedButton() == folder) {
    return ChoosePath("disc to check", T("选择光盘或目录"), QString(), false, true);
  }
  return std::nullopt;
}

}  // namespace discsplit
