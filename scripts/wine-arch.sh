#!/usr/bin/env bash
# Prints the Windows architecture this machine's Wine runs: i686 when the
# kernel runs 32-bit code (Wine's 32-bit loader starts), else x86_64 (some
# kernels have IA-32 emulation switched off; only 64-bit Wine works there).
# VORLANE_WINE_ARCH=x86_64 takes the 64-bit road on any machine, so that both
# kinds can be tried on one (give it a build folder of its own).
if [[ -n "${VORLANE_WINE_ARCH:-}" ]]; then echo "$VORLANE_WINE_ARCH"; exit 0; fi
if /usr/lib/wine/wine --version >/dev/null 2>&1; then echo i686; else echo x86_64; fi
