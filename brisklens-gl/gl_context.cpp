/*
 * Builds the pixel format record given to a window's device context, creates, activates and
 * deletes rendering contexts on it, and judges whether the current context's OpenGL can take the
 * viewer's texture. Every OpenGL and gdi32 call goes through the table returned by Gl() and
 * through GlCall, so an entry point that was not found yields a null or zero result instead of
 * being called. UnusableOpenGlText reads GL_VERSION, GL_EXTENSIONS and GL_RENDERER, so a context
 * must be made current before it is called.
 */
#include "brisklens-gl/gl_context.h"

#include <cstdio>
#include <sstream>

#include "brisklens-gl/gl_library.h"
#include "classlib/sysutils.h"

namespace brisklens_gl {

namespace {

// Casts the GLubyte string to char; the result is null when glGetString was not found (GlCall then
// returns a default value) or when OpenGL gives no string.
const char* GlString(GLenum name) {
  return reinterpret_cast<const char*>(GlCall(Gl().glGetString, name));
}

// GL_EXTENSIONS: names separated by spaces.
bool HasExtension(const char* extensions, const std::string& name) {
  // A null list is read as empty, so no name is found in it. Whole words are compared, so
  // "GL_ARB_texture" does not match "GL_ARB_texture_non_power_of_two".
  std::istringstream list(extensions ? extensions : "");
  std::string listed;
  while (list >> listed)
    if (listed == name) return true;
  return false;
}

}  // namespace

PIXELFORMATDESCRIPTOR PixelFormatRecord(int variant, int colour_bits, int depth_bits,
                                        int stencil_bits, int accumulation_bits,
                                        int auxiliary_buffers) {
  // Zero-initialised, so every field not set below (alpha, shifts, masks) asks for nothing; the
  // BYTE casts keep only the low 8 bits of each count.
  PIXELFORMATDESCRIPTOR record = {};
  record.nSize = sizeof record;
  record.nVersion = 1;
  record.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if (variant == 0) record.dwFlags |= PFD_DOUBLEBUFFER;
  if (variant == 1) record.dwFlags |= PFD_SUPPORT_GDI;
  record.iPixelType = PFD_TYPE_RGBA;
  record.cColorBits = BYTE(colour_bits);
  record.cDepthBits = BYTE(depth_bits);
  record.cStencilBits = BYTE(stencil_bits);
  record.cAccumBits = BYTE(accumulation_bits);
  record.cAuxBuffers = BYTE(auxiliary_buffers);
  record.iLayerType = PFD_MAIN_PLANE;
  return record;
}

HGLRC CreateRenderingContext(HDC dc, int variant, int colour_bits, int depth_bits,
                             int stencil_bits, int accumulation_bits, int auxiliary_buffers) {
  const PIXELFORMATDESCRIPTOR record = PixelFormatRecord(
      variant, colour_bits, depth_bits, stencil_bits, accumulation_bits, auxiliary_buffers);
  // ChoosePixelFormat returns a 1-based index of the closest format, 0 when none matches.
  const int format = GlCall(Gl().ChoosePixelFormat, dc, &record);
  if (format == 0) MessageBoxW(nullptr, L"选择像素格式", L"Error", MB_OK);
  if (!GlCall(Gl().SetPixelFormat, dc, format, &record))
    MessageBoxW(nullptr, L"设置像素格式", L"Error", MB_OK);
  return GlCall(Gl().wglCreateContext, dc);
}

void ActivateRenderingContext(HDC dc, HGLRC rc) { GlCall(Gl().wglMakeCurrent, dc, rc); }

void DestroyRenderingContext(HDC dc, HGLRC rc) {
  // Making no context current on this thread comes first, so the context is not current on this
  // thread when it is deleted.
  GlCall(Gl().wglMakeCurrent, dc, HGLRC(nullptr));
  GlCall(Gl().wglDeleteContext, rc);
}

std::wstring UnusableOpenGlText() {
  // GL_VERSION begins with "major.minor"; what follows is the vendor's.
  const char* version = GlString(GL_VERSION);
  int major = 0, minor = 0;
  // Example: "1.1.0" gives major 1 and minor 1, so the extension list decides; "4.6.0 NVIDIA"
  // gives major 4 and passes at once.
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return L"";
  if (major >= 2 || HasExtension(GlString(GL_EXTENSIONS), "GL_ARB_texture_non_power_of_two"))
    return L"";
  // A null renderer name is shown as empty; both narrow strings go through AnsiToWide before they
  // are joined to the wide text.
  const char* renderer = GlString(GL_RENDERER);
  return L"此 OpenGL 不支持 280x280 的纹理（需要 OpenGL 2.0 或 GL_ARB_texture_non_power_of_two "
         L"扩展），无法显示画面，程序将退出。\n\nGL_RENDERER: " +
         classlib::AnsiToWide(renderer ? renderer : "") +
         L"\nGL_VERSION: " + classlib::AnsiToWide(version);
}

}  // namespace brisklens_gl
