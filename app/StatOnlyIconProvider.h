// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileIconProvider>

namespace quorvel {

/// Icons and type names for the file dialogs' listings, from what the directory entry says
/// (folder, link, file and its extension) and never from the file's contents. Qt's own provider
/// opens every listed file to guess its type; on the GUI thread that blocks for good on a pipe
/// without a writer or a device like /proc/kmsg, and the dialogs reopen in that folder.
class StatOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

  /// The one provider every dialog uses.
  static StatOnlyIconProvider* Instance();
};

}  // namespace quorvel
