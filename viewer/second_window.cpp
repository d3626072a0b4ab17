#include "viewer/second_window.h"

#include "viewer/mouse_binding.h"

namespace viewer {

using namespace classlib;

TSecondWindow::TSecondWindow(const wchar_t* class_name) : TForm(class_name) {
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetBorderIcons(0);
  ScreenSnap = true;
  BindFormMouseHandlers(*this);
}

// The window that got the press, this one or its picture, holds the mouse until every
// button is up, whichever button it was: the release then comes back here wherever the
// pointer is, or, should the mouse be taken away first, the loss of it does. (The picture
// takes the mouse by itself for the left button only.)
void TSecondWindow::FormMouseDown(TObject* sender, TMouseButton, TShiftState, int x, int y) {
  DragOrigin = {x, y};
  Dragging = true;
  if (auto* pressed = dynamic_cast<TControl*>(sender)) pressed->SetMouseCapture(true);
}

// The window follows the pointer while the left button is held and the window pressed
// (this one or its picture) still holds the mouse. Dragging does not gate the move: it
// tells the frame loop to snap the main window, and the release of another button clears
// it while the left one drags on. The mouse does: once the drag has lost it, a move with
// the left button held (the user holding on, or a move queued before the loss) leaves the
// window where it is, as after a release.
void TSecondWindow::FormMouseMove(TObject* sender, TShiftState shift, int x, int y) {
  auto* moved = dynamic_cast<TControl*>(sender);
  if (!(shift & ssLeft) || !moved || !moved->MouseCapture()) return;
  SetBounds(Left() + x - DragOrigin.x, Top() + y - DragOrigin.y, Width(), Height());
}

void TSecondWindow::FormMouseUp(TObject* sender, TMouseButton, TShiftState shift, int, int) {
  Dragging = false;
  if (shift & (ssLeft | ssRight | ssMiddle)) return;
  if (auto* released = dynamic_cast<TControl*>(sender)) released->SetMouseCapture(false);
}

// Taken away mid-drag (the system cancelled the mode, another window took the mouse), the
// drag ends as at a release, wherever the button goes up: else the main window would go on
// snapping to this one, and never dock it again.
void TSecondWindow::MouseCaptureLost() { Dragging = false; }

}  // namespace viewer
