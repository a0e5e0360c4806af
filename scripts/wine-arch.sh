#!/usr/bin/env bash
# Prints the Windows architecture this machine's Wine runs: i686 when the
# kernel runs 32-bit code (Wine's 32-bit loader starts), else x86_64 (some
# kernels have IA-32 emulation switched off; only 64-bit Wine works there).
if /usr/lib/wine/wine --version >/dev/null 2>&1; then echo i686; else echo x86_64; fi
