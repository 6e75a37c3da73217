// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <memory>

#include "Startup.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

namespace quorvel::test {

// Filled by the ErrorBox hook that InitOnce installs, one entry per call in call order, and
// emptied by StartForms so that each test sees only its own boxes.
std::vector<ErrorBoxCall> GuiFixture::errorBoxes;
std::vector<int> GuiFixture::terminations;
// A queue read from the front by the Script hook. Each dialog takes one answer, so two queued
// answers and three dialogs leave the third with nullopt, which is Cancel.
std::vector<std::optional<TFileDialog::Answer>> GuiFixture::dialogAnswers;
std::vector<QString> GuiFixture::dialogTitles;

namespace {
// Created lazily by TempDir and reset by StopForms. Destroying the QTemporaryDir deletes the
// folder, so the next test gets a new folder.
std::unique_ptr<QTemporaryDir> tempDir;
}

// Starts the application and then swaps its error box, its process end and the file dialogs for
// recorders. Because of this, no test ever blocks on a modal window or ends the test process.
void GuiFixture::InitOnce() {
  InitializeApplication();
  Application->ErrorBox = [](const QString& caption, const QString& text) { errorBoxes.push_back({caption, text}); };
  Application->Terminate = [](int code) { terminations.push_back(code); };
  TFileDialog::Script = [](const TFileDialog& dialog) -> std::optional<TFileDialog::Answer> {
    // The title is recorded before the queue is checked, so a dialog that gets Cancel from an
    // empty queue is still counted.
    dialogTitles.push_back(dialog.Title);
    if (dialogAnswers.empty()) return std::nullopt;
    auto answer = dialogAnswers.front();
    dialogAnswers.erase(dialogAnswers.begin());
    return answer;
  };
}

// The store and the records are reset before CreateForms, so nothing the new forms do at start-up
// is lost and nothing from the previous test leaks in. The wait lets the first activation write
// its log line before the test looks at the log.
void GuiFixture::StartForms() {
  ValueStore& store = Store();
  std::fill_n(store.ValueBuffer, MaxValues, 0);
  store.ValueCount = 0;
  store.IsParsed = false;
  store.SourceText.clear();
  errorBoxes.clear();
  terminations.clear();
  dialogAnswers.clear();
  dialogTitles.clear();
  CreateForms();
  ShowMainForm();
  QTRY_VERIFY(!MForm->FirstActivationPending());
}

void GuiFixture::StopForms() {
  DestroyForms();
  tempDir.reset();
}

std::string GuiFixture::LogText() { return MForm->OPR_LOG->Text(); }

// The trailing CR LF is dropped first so that split returns no empty last piece: "a\r\nb\r\n"
// gives ["a", "b"]. An empty log still gives [""].
QStringList GuiFixture::LogLines() {
  QString text = QString::fromLatin1(LogText());
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  return text.split(QStringLiteral("\r\n"));
}

void GuiFixture::SetSource(const QString& text) { MForm->RGB16rawData->setText(text); }

QString GuiFixture::TempDir() {
  if (!tempDir) tempDir = std::make_unique<QTemporaryDir>();
  return tempDir->path();
}

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void AnswerNextDialog(const QString& name, int filterIndex) {
  GuiFixture::dialogAnswers.push_back(TFileDialog::Answer{name, filterIndex});
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace quorvel::test
