// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatOnlyIconProvider.h"

#include <QFileInfo>

namespace quorvel {

QIcon StatOnlyIconProvider::icon(IconType type) const { return QFileIconProvider::icon(type); }

QIcon StatOnlyIconProvider::icon(const QFileInfo& info) const {
  // QFileInfo answers these from the entry's status, which reading a pipe or device never needs.
  if (info.isRoot()) return icon(Drive);
  if (info.isDir()) return icon(Folder);
  return icon(File);
}

QString StatOnlyIconProvider::type(const QFileInfo& info) const {
  if (info.isRoot()) return QStringLiteral("Drive");
  if (info.isDir()) return QStringLiteral("Folder");
  if (info.isSymLink() && !info.exists()) return QStringLiteral("Link");
  const QString suffix = info.suffix();
  return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

StatOnlyIconProvider* StatOnlyIconProvider::Instance() {
  static StatOnlyIconProvider provider;
  return &provider;
}

}  // namespace quorvel
