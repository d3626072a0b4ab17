# Sourced by the scripts: the glibc locale that Wine runs under on the private desktops.
#
# Wine takes its ANSI code page from LC_ALL (zh_CN.UTF-8 gives 936, the code page of the
# programs' users) even when glibc lacks the locale, but then it cannot convert any file
# name beyond ASCII: a folder named in Chinese or Korean can be neither created nor opened.
#
# The locale is compiled into a folder of the project's own ($NOGBA_DEPS/locale) and Wine
# is pointed at it with LOCPATH; the system's locale archive is left alone. The archive is
# rebuilt from /etc/locale.gen by locale-gen, which a `locales` upgrade (brought in by a
# newer libc6, as the 32-bit packages can do), `dpkg-reconfigure locales` or an
# administrator runs, and every locale not listed there is dropped; none of them touches
# this folder.

WINE_LOCALE=zh_CN.UTF-8

wine_locale_dir() { echo "${NOGBA_DEPS:-/opt/nogba-deps}/locale"; }

# The lines that give a shell the desktops' locale. The export of LC_ALL is quiet: bash
# warns when it cannot set a locale it does not find, and it does not look in LOCPATH.
wine_locale_exports() {
  echo "export LOCPATH=$(wine_locale_dir)"
  echo "{ export LC_ALL=$WINE_LOCALE; } 2>/dev/null"
}

# Prints nothing when the locale works as the desktops use it (the same variables, the
# character set UTF-8, no complaint from glibc), else one line on what is wrong.
wine_locale_problem() {
  local charmap complaint
  complaint=$(
    eval "$(wine_locale_exports)"
    charmap=$(locale charmap 2>&1 >/dev/null)
    [ -z "$charmap" ] || { echo "$charmap" | head -n 1; exit; }
    charmap=$(locale charmap 2>/dev/null)
    [ "$charmap" = UTF-8 ] || echo "its character set is ${charmap:-unknown}, not UTF-8"
  )
  [ -z "$complaint" ] ||
    echo "the glibc locale $WINE_LOCALE in $(wine_locale_dir) is not usable ($complaint);" \
         "file names beyond ASCII fail under Wine without it: run scripts/setup.sh"
}

# Stops the calling script, in one line naming the locale, when the locale is not usable.
require_wine_locale() {  # WHO
  local problem
  problem=$(wine_locale_problem)
  [ -z "$problem" ] && return 0
  echo "$1: $problem" >&2
  exit 1
}
