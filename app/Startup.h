#pragma once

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

/// Destroys both windows and releases the scanned text.
void DestroyForms();

}  // namespace quorvel
