# Shared build settings, sourced by the other scripts.
QUELD_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$QUELD_ROOT"
export CCACHE_NOHASHDIR=1
QUELD_JOBS="${QUELD_JOBS:-$(nproc)}"
