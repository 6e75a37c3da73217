// SPDX-License-Identifier: GPL-3.0-or-later
#include "TApplication.h"

#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <new>
#include <unistd.h>

#include "AnsiCodePage.h"
#include "Errors.h"
#include "ValueStore.h"

namespace quorvel {

TApplication* Application = nullptr;

// By default the error box is modal and waits for OK, and Terminate is TerminateProcess. Tests may
// replace either.
TApplication::TApplication() {
  ErrorBox = [](const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
  };
  Terminate = &TApplication::TerminateProcess;
}

// std::bad_alloc is caught before std::exception because it derives from it. In that order, it
// shows "Out of memory" rather than its own what() text. Anything not derived from std::exception
// shows "Unknown error".
void TApplication::Run(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ShowException("Out of memory");
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown error");
  }
}

void TApplication::ShowException(const std::string& message) {
  ErrorBox(Title, DisplayText(ErrorBoxText(message)));
}

// _exit runs no atexit handlers or static destructors, so all stdio streams are flushed first.
void TApplication::TerminateProcess(int code) {
  Store().SourceText = std::u16string();
  std::fflush(nullptr);
  _exit(code);
}

// Pure ASCII is read as Latin-1 directly. Otherwise UTF-8 is accepted only if it decodes without a
// replacement character and re-encodes to the same bytes. Anything else, such as a lone 0xE9 byte,
// is converted from the ANSI code page.
QString DisplayText(const std::string& text) {
  const QByteArray bytes = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
  bool ascii = true;
  for (unsigned char c : text) ascii &= c < 0x80;
  if (ascii) return QString::fromLatin1(bytes);
  QString utf8 = QString::fromUtf8(bytes);
  if (!utf8.contains(QChar::ReplacementCharacter) && utf8.toUtf8() == bytes) return utf8;
  const std::u16string wide = AnsiToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// Maps the face names the windows request to faces looked for in their place.
void RegisterFontSubstitutes() {
  const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
  QFont::insertSubstitutions(QStringLiteral("Microsoft Sans Serif"), sans);
  QFont::insertSubstitutions(QString::fromUtf8("굴림체"),
                             {QStringLiteral("NanumGothicCoding"), QStringLiteral("DejaVu Sans Mono")});
}

}  // namespace quorvel
