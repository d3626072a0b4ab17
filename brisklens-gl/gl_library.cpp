/*
 * Keeps the one table of entry points the viewer calls through, loads opengl32 and glu32 by name
 * and fills the table from them, and gives the texts shown when loading fails. The table is built
 * during static initialisation with the gdi32 entries only, so pixel-format and buffer-swap calls
 * work before LoadGlLibraries runs. LoadGlLibraries sets the x87 control word first, then loads
 * both libraries before resolving any entry, so a missing GLU leaves every OpenGL entry null as
 * well.
 */
#include "brisklens-gl/gl_library.h"

#include <cstdint>

namespace brisklens_gl {

namespace {

GlEntryPoints MakeGdiEntries() {
  GlEntryPoints entries = {};
  entries.ChoosePixelFormat = ::ChoosePixelFormat;
  entries.SetPixelFormat = ::SetPixelFormat;
  entries.SwapBuffers = ::SwapBuffers;
  return entries;
}

// Namespace-scope object, built before wWinMain runs; Gl() hands out references to it.
GlEntryPoints g_entries = MakeGdiEntries();

void SetX87ControlWord(uint16_t control_word) {
  // fldcw loads the 16-bit word from memory into the x87 control register of the calling thread;
  // the "m" constraint makes the compiler pass it as a memory operand.
  asm volatile("fldcw %0" : : "m"(control_word));
}

template <class Entry>
void Resolve(HMODULE library, const char* name, Entry& entry) {
  // GetProcAddress returns null for a name the library lacks, which leaves that entry null for
  // GlCall to skip; the cast through void* turns the FARPROC into the entry's own pointer type.
  entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// GetProcAddress matches names exactly, case included, so each string must be the export's own
// name.
void ResolveOpenGl(HMODULE gl, GlEntryPoints& e) {
  Resolve(gl, "glBindTexture", e.glBindTexture);
  Resolve(gl, "glTexParameteri", e.glTexParameteri);
  Resolve(gl, "glTexImage2D", e.glTexImage2D);
  Resolve(gl, "glLoadIdentity", e.glLoadIdentity);
  Resolve(gl, "glTranslatef", e.glTranslatef);
  Resolve(gl, "glBegin", e.glBegin);
  Resolve(gl, "glTexCoord2f", e.glTexCoord2f);
  Resolve(gl, "glVertex3f", e.glVertex3f);
  Resolve(gl, "glEnd", e.glEnd);
  Resolve(gl, "glDisable", e.glDisable);
  Resolve(gl, "glEnable", e.glEnable);
  Resolve(gl, "glShadeModel", e.glShadeModel);
  Resolve(gl, "glClearColor", e.glClearColor);
  Resolve(gl, "glMatrixMode", e.glMatrixMode);
  Resolve(gl, "glViewport", e.glViewport);
  Resolve(gl, "glGetString", e.glGetString);
  Resolve(gl, "wglCreateContext", e.wglCreateContext);
  Resolve(gl, "wglMakeCurrent", e.wglMakeCurrent);
  Resolve(gl, "wglDeleteContext", e.wglDeleteContext);
}

}  // namespace

GlEntryPoints& Gl() { return g_entries; }

GlLoadResult LoadGlLibraries() {
  SetX87ControlWord(0x133F);
  // The libraries stay loaded for the life of the program.
  HMODULE gl = LoadLibraryW(L"opengl32.dll");
  if (!gl) return GlLoadResult::NoOpenGl;
  HMODULE glu = LoadLibraryW(L"glu32.dll");
  // Returning here leaves opengl32 loaded but every OpenGL entry of the table still null.
  if (!glu) return GlLoadResult::NoGlu;
  ResolveOpenGl(gl, g_entries);
  Resolve(glu, "gluPerspective", g_entries.gluPerspective);
  return GlLoadResult::Loaded;
}

const wchar_t* GlLoadFailureText(GlLoadResult result) {
  switch (result) {
    case GlLoadResult::NoOpenGl: return L"无法加载 OpenGL 库 opengl32.dll，无法显示画面，程序将退出。";
    case GlLoadResult::NoGlu: return L"无法加载 GLU 库 glu32.dll，无法显示画面，程序将退出。";
    // Loaded and any other value give an empty string.
    default: return L"";
  }
}

void ShowGlFailure(const std::wstring& text) {
  // No owner window, so the box can be shown before any form exists.
  MessageBoxW(nullptr, text.c_str(), L"Brisklens for No$gba", MB_OK | MB_ICONSTOP);
}

}  // namespace brisklens_gl
