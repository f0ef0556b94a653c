#!/usr/bin/env bash
# package_test.sh BUILD_DIR: makes the Debian package of an existing build
# (the installed targets as built), unpacks it into a temporary root and runs
# the unpacked plugin-host from there: it must find its plug-in, and the
# plug-in its trace-log library, relative to where they lie.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, got: ${debs[*]}"; exit 1; }
dpkg-deb -x "${debs[0]}" "$tmp/root"
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for wanted in libqt6core6 libqt6sql6 libqt6sql6-sqlite; do
    [[ ", $depends," == *", $wanted "* || ", $depends," == *", $wanted,"* ]] ||
        { echo "Depends lacks $wanted: $depends"; exit 1; }
done
for unit in recording-server.service plugin-host-serve.service; do
    [ -f "$tmp/root/usr/lib/systemd/system/$unit" ] || { echo "no $unit"; exit 1; }
done
if find "$tmp/root" -name 'test_*' -o -name 'bench_*' -o -name 'fuzz_*' | grep .; then
    echo "tests, benchmarks or fuzz targets were packaged"; exit 1
fi

reply=$("$tmp/root/usr/bin/plugin-host" --db "$tmp/db" --trace-level 5 \
    request GetAllScheduleRecInfo 2>"$tmp/trace")
expected='{"command": "GetAllScheduleRecInfo", "flag": true, "code": "0", "text": "", "data": [{"CameraList":[],"CustomizeContent":"{\"Rectangles\":[{\"Bottom\":24,\"Left\":0,\"RecordingMode\":\"Continuous\",\"Right\":7,\"Top\":0}]}","Revision":"1","ScheduleName":"Default Schedule","TimeCardID":"1"}]}'
[ "$reply" = "$expected" ] || { echo "reply: $reply"; cat "$tmp/trace"; exit 1; }
# The trace records come through the packaged trace-log library.
grep -q 'Request, Enter' "$tmp/trace" || { echo "no trace records:"; cat "$tmp/trace"; exit 1; }
echo "package: $(basename "${debs[0]}") unpacked and answering"
