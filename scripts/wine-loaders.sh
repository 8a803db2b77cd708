# Sourced by the scripts that run Windows programs: Wine's two loaders, named
# directly, and whether this host runs the 32-bit one. Some hosts run no 32-bit
# code at all (their kernel has no IA-32 emulation): there the 32-bit loader,
# which the wine command picks first, and every 32-bit program fail with "Exec
# format error", while the 64-bit loader runs 64-bit programs.
#   WINE32_LOADER, WINE64_LOADER   the loaders' paths
#   wine32_runs                    true where the 32-bit loader starts
wine_lib=/usr/lib/wine
for dir in /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine; do
  if [ -x "$dir/wine64" ]; then wine_lib=$dir; break; fi
done
WINE32_LOADER=$wine_lib/wine
WINE64_LOADER=$wine_lib/wine64

# Tried, not guessed from the kernel's name or a setting: the loader itself
# must start.
wine32_runs() {
  "$WINE32_LOADER" --version >/dev/null 2>&1 </dev/null
}
