// Rendering contexts of the viewer's windows: the pixel format every window asks for, and
// making, activating and deleting a context on a window's device context.
#pragma once

#include <windows.h>

#include <string>

namespace brisklens_gl {

// The pixel format record: drawing to a window through OpenGL, RGBA, on the main plane;
// variant 0 double-buffered, variant 1 with GDI drawing, any other neither.
PIXELFORMATDESCRIPTOR PixelFormatRecord(int variant, int colour_bits, int depth_bits,
                                        int stencil_bits, int accumulation_bits,
                                        int auxiliary_buffers);

// Chooses and sets the pixel format of the record on `dc` (each failure is shown in a
// message box, and the steps go on) and returns the new context, or null.
HGLRC CreateRenderingContext(HDC dc, int variant, int colour_bits, int depth_bits,
                             int stencil_bits, int accumulation_bits, int auxiliary_buffers);
void ActivateRenderingContext(HDC dc, HGLRC rc);
// Leaves no context current, then deletes `rc`.
void DestroyRenderingContext(HDC dc, HGLRC rc);

// With a context current: empty when its OpenGL takes the viewer's 280 x 280 texture, else
// what the viewer says before it ends, naming that OpenGL (GL_RENDERER and GL_VERSION).
// A size that is not a power of two is allowed from OpenGL 2.0 on, or with the extension
// GL_ARB_texture_non_power_of_two; an OpenGL without either refuses the texture, and every
// frame would draw white squares. That is Windows' own OpenGL 1.1, which a program gets
// where no graphics driver supplies one (a remote session, a virtual machine without 3D,
// the basic display driver). Where no version can be read (no context) nothing is judged.
std::wstring UnusableOpenGlText();

}  // namespace brisklens_gl
