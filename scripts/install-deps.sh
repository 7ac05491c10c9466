#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any further packages
# named as arguments; does nothing when all are present.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config zlib1g-dev libboost-regex-dev libargtable2-dev
          libgtest-dev libgmock-dev gzip openssl python3 util-linux hostname coreutils strace "$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "error: installing packages needs root (missing: ${missing[*]})" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
