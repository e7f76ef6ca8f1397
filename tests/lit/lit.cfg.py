# lit configuration for the end-to-end tests.  The programs run from the
# staged installation tree, as a user would run them; ctest passes its
# location in the environment.
import os
import lit.formats

config.name = 'zv8'
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = ['.test', '.c']
config.excludes = ['Inputs']
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.environ.get('ZV_LIT_OUT', os.path.join(config.test_source_root, 'Output'))

version_dir = os.environ['ZV_VERSION_DIR']
test_bin = os.environ.get('ZV_TEST_BIN', '')
llvm_bin = os.environ.get('ZV_LLVM_BIN', '/usr/lib/llvm-15/bin')

path = [llvm_bin, os.path.join(version_dir, 'kor', 'bin'), os.path.join(version_dir, 'bin'), test_bin,
        os.environ.get('PATH', '/usr/bin:/bin')]
config.environment['PATH'] = os.pathsep.join(p for p in path if p)
config.environment['LC_ALL'] = 'C'
for var in ('HOME', 'TMPDIR'):
    if var in os.environ:
        config.environment[var] = os.environ[var]
# The message formats come from the environment when set: tests start clean.
for var in ('MVN_ERR_FORMAT', 'MVN_WARN_FORMAT', 'MVN_MSG_FORMAT', 'ZV8_OPTIONS'):
    config.environment.pop(var, None)

config.substitutions.append(('%zvver', version_dir))
config.substitutions.append(('%zvkor', os.path.join(version_dir, 'kor')))
config.substitutions.append(('%zvdat', os.path.join(version_dir, 'kor', 'dat')))
config.substitutions.append(('%zvinc', os.path.join(version_dir, 'kor', 'include')))
config.substitutions.append(('%testbin', test_bin))
# The output folders of all suites (one per suite below it).
config.substitutions.append(('%zvlitout', os.path.dirname(config.test_exec_root)))
# %htmlcheck reads HTML pages with tidy and fails on an error in one
# (tests/tools/htmlcheck.py).
import sys as _sys
config.substitutions.append(('%htmlcheck', '%s %s' % (_sys.executable, os.path.join(
    os.path.dirname(os.path.dirname(__file__)), 'tools', 'htmlcheck.py'))))
