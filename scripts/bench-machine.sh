# Sourced by the poll parsers' benchmarks (applications/*/bench/run.sh) after they set
# `root` (the source tree) and `name`: takes the build directory (default build-rel) and the
# file counts (default 2500 5000 10000) from the arguments into `build` and `counts`, and
# makes a scratch machine in `work` (removed on exit) with its own registry store, locks,
# common folder, zone and signature keys, StartupLogDir and ConfigurationDir set.
build=$(cd "${1:-$root/build-rel}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2500 5000 10000)

work=$(mktemp -d "/tmp/$name-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZARVEL_REGISTRY_ROOT="$work/registry" ZARVEL_LOCK_DIR="$work/locks" ZARVEL_COMMON_DIR="$work/common"
export TZ=UTC ZARVEL_SIGNATURE_KEYS="$root/libraries/datahandling/keys/default.keys"
unset ZARVEL_ENV ZARVEL_TZ
mkdir -p "$ZARVEL_REGISTRY_ROOT" "$ZARVEL_LOCK_DIR" "$ZARVEL_COMMON_DIR" "$work/logs" "$work/conf"
for setting in "StartupLogDir $work/logs" "ConfigurationDir $work/conf"; do
    "$build/bin/zarvel-reg" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\Resources' $setting
done
