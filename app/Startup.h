// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;

namespace quorvel {

/// Everything before the first window: resources, face substitutions, the application object.
/// Call once, after the QApplication exists.
void InitializeApplication();

/// Creates the main window (MForm, whose creation handler runs) and then the render window
/// (ImageForm), both hidden.
void CreateForms();

/// Shows the main window centred on the primary display; showing it activates it, which
/// runs the first activation.
void ShowMainForm();

/// Loads the file named on the command line as Load From File loads a chosen name, with the
/// source page in front and the open dialog starting from that name. An error the load raises
/// goes to the error box. False when the name is no existing file (nothing changes then).
bool LoadStartupFile(const QString& fileName);

/// True when the file is best shown in the Arrays workspace: a picture file, or a source
/// in which the reader finds a picture whose format the source states and which [ Compile ]
/// would not draw (anything but bytes of R, G, B). False for a name that is no file.
bool OpensInWorkspace(const QString& fileName);

/// Shows the Arrays workspace alone, on the file when one is named. An error the load raises
/// goes to the error box; a name that is no file is said on standard error.
void ShowWorkspaceOn(const QString& fileName);

/// Destroys both windows and releases the scanned text.
void DestroyForms();

}  // namespace quorvel
