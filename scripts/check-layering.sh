#!/usr/bin/env bash
# Fails, naming file and line, where code outside platform/ includes a system,
# FreeType, HarfBuzz, fontconfig or D-Bus header, or starts a process; and
# where platform/ includes any other folder of ours. Include roots cannot
# refuse these: the system's headers all sit in /usr/include.
#   check-layering.sh [ROOT]     checks the sources under ROOT (default: the repository)
#   check-layering.sh --self-test  shows that each rule refuses what it names
set -euo pipefail

# Folders of the program above the platform layer.
program_folders=(app sources samples fontinfo operations helpers)

forbidden_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*(<(fontconfig/|ft2build\.h|freetype|hb[-.a-z0-9]*\.h|harfbuzz/|unistd\.h|sys/|fcntl\.h|dirent\.h|spawn\.h|poll\.h|pwd\.h|linux/|dbus|QtDBus|QDBus)|FT_[A-Z0-9_]+_H|"platform/linux/)'
starts_process='(\bQProcess\b|\bposix_spawn|\bfork[[:space:]]*\(|\bexec(l|lp|le|v|vp|vpe)[[:space:]]*\(|\bpopen[[:space:]]*\(|(^|[^:.>[:alnum:]_]|std::)system[[:space:]]*\()'
platform_reaches_up='^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|sources|samples|fontinfo|operations|helpers)/'

check() {
    local root=$1 found=0 folder
    for folder in "${program_folders[@]}"; do
        [ -d "$root/$folder" ] || continue
        # Comment lines may name what the code must not do.
        if grep -rnE --include='*.h' --include='*.cpp' "$forbidden_include|$starts_process" "$root/$folder" |
            grep -vE '^[^:]+:[0-9]+:[[:space:]]*//'; then
            found=1
        fi
    done
    if [ -d "$root/platform" ] && grep -rnE --include='*.h' --include='*.cpp' "$platform_reaches_up" "$root/platform"; then
        found=1
    fi
    return $found
}

if [ "${1:-}" = "--self-test" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    refused=0 total=0
    while IFS='|' read -r file line; do
        total=$((total + 1))
        rm -rf "$work/tree" && mkdir -p "$work/tree/$(dirname "$file")"
        printf '%s\n' "$line" > "$work/tree/$file"
        if check "$work/tree" > /dev/null; then
            echo "not refused: $file: $line"
        else
            refused=$((refused + 1))
        fi
    done <<'CASES'
app/a.cpp|#include <fontconfig/fontconfig.h>
samples/a.cpp|#include <ft2build.h>
samples/a.cpp|#include FT_FREETYPE_H
fontinfo/a.h|#include <hb-ft.h>
fontinfo/a.h|#include <hb.h>
sources/a.cpp|#include <unistd.h>
sources/a.cpp|  #  include <sys/stat.h>
app/a.cpp|#include <fcntl.h>
app/a.cpp|#include <dirent.h>
app/a.cpp|#include <dbus/dbus.h>
app/a.cpp|#include <QtDBus/QDBusMessage>
app/a.cpp|#include <QDBusConnection>
app/a.cpp|#include "platform/linux/LinuxPlatform.h"
operations/a.cpp|#include <QProcess>
helpers/a.cpp|    QProcess::startDetached(program);
app/a.cpp|    std::system("xdg-open x");
app/a.cpp|    if (fork() == 0)
app/a.cpp|    execvp(argv[0], argv);
app/a.cpp|    FILE *pipe = popen("ls", "r");
platform/a.cpp|#include "app/MainForm.h"
platform/linux/a.cpp|#include "samples/SampleRules.h"
CASES
    # What the program may do: these must pass.
    rm -rf "$work/tree" && mkdir -p "$work/tree/app" "$work/tree/platform/linux"
    printf '%s\n' '#include "platform/Platform.h"' '#include <QLocale>' '// starts no QProcess' \
        'const QLocale here = QLocale::system();' 'auto hb = QStringLiteral("hb.h");' > "$work/tree/app/ok.cpp"
    printf '%s\n' '#include <unistd.h>' '#include <fontconfig/fontconfig.h>' '#include "platform/linux/X.h"' \
        > "$work/tree/platform/linux/ok.cpp"
    allowed=1
    if ! check "$work/tree"; then
        echo "refused allowed code"
        allowed=0
    fi
    echo "layering self-test: $refused of $total faults refused, allowed code $([ $allowed = 1 ] && echo passed || echo refused)"
    [ "$refused" = "$total" ] && [ "$allowed" = 1 ]
    exit
fi

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
if ! check "$root"; then
    echo "layering: the lines above break the platform rule (README, Layout)"
    exit 1
fi
echo "layering: only platform/ reaches the system"
