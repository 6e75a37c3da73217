// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuorvelResources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares its function in the current namespace, so this stays global.
void InitQuorvelResources() { Q_INIT_RESOURCE(quorvel); }
