#!/bin/sh
# Compiles the Java side and runs the bridge test in a JVM with the JNI
# checks on. Any line the checks print ("WARNING", "FATAL ERROR") fails the
# run, even when the test itself passed.
#
# run_jvm_test.sh JAVAC JAVA JAVA_SOURCES CLASS_FOLDER LIBZESTORA LIBZESTORA_JNI_TEST
set -u
if [ $# -ne 6 ]; then
    echo "usage: $0 javac java java-sources class-folder libzestora libzestora_jni_test" >&2
    exit 2
fi
javac=$1
java=$2
sources=$3
classes=$4
library=$5
testLibrary=$6

rm -rf "$classes"
mkdir -p "$classes" || exit 1
# shellcheck disable=SC2046 # the source paths hold no spaces
"$javac" -encoding UTF-8 -Xlint:all -d "$classes" $(find "$sources" -name '*.java') || {
    echo "run_jvm_test: javac failed" >&2
    exit 1
}

log="$classes/jvm-output.txt"
"$java" -Xcheck:jni -Dzestora.lib="$library" -Dzestora.testlib="$testLibrary" \
    -cp "$classes" com.zestora.test.JniBridgeTest >"$log" 2>&1
status=$?
cat "$log"
if [ "$status" -ne 0 ]; then
    echo "run_jvm_test: the JVM test failed (exit status $status)" >&2
    exit 1
fi
if grep -E "WARNING|FATAL ERROR" "$log" >/dev/null; then
    echo "run_jvm_test: the JVM reported JNI problems:" >&2
    grep -E "WARNING|FATAL ERROR" "$log" >&2
    exit 1
fi
exit 0
