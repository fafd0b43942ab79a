// No scenario or transcript of the page's tests can go unrun: every scenario of both browsers
// is in a part that a CTest test runs (the parts CMake passes here), and every transcript kept
// belongs to a scenario that writes it, in a browser that runs it.
// Usage: node page_registration_test.mjs SITE_FOLDER EXAMPLES_FOLDER PART...
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { test } from 'node:test';

const [site, examples, ...parts] = process.argv.slice(2);
const tests = new URL('.', import.meta.url);
const browsers = ['chromium', 'firefox'];

// The scenarios a test file has in a browser, listed without starting one.
function listed(file, browser) {
  const argumentsOf = { 'page_test.mjs': [site, examples, '.', browser], 'page_faults_test.mjs': [site, examples, browser],
                       'page_install_test.mjs': [site, examples, browser] };
  const output = execFileSync(process.execPath, [new URL(file, tests).pathname, ...argumentsOf[file]],
                              { env: { ...process.env, PAGE_TEST_LIST: '1' }, encoding: 'utf8' });
  return JSON.parse(output);
}

// The names their transcripts are kept under, as the two files make them.
const transcriptName = {
  'page_test.mjs': (name) => name.replace(/^\S+ from (127\.0\.0\.1|a folder): /, '').replace(/[^\p{L}\p{N}]+/gu, '-').replace(/^-|-$/g, ''),
  'page_faults_test.mjs': (name) => name.replace(/^\S+: /, '').replaceAll(' ', '-'),
  'page_install_test.mjs': (name) => name.replace(/^\S+: /, '').replace(/[^\p{L}\p{N}]+/gu, '-').replace(/^-|-$/g, ''),
};

const scenarios = browsers.flatMap((browser) => Object.keys(transcriptName).flatMap((file) =>
  listed(file, browser).map((found) => ({ ...found, file, browser }))));

test('every scenario is in a part that a CTest test runs', () => {
  assert.ok(scenarios.length > 40, `only ${scenarios.length} scenarios listed`);
  for (const { name, part, browser } of scenarios.filter((found) => found.file === 'page_test.mjs'))
    assert.ok(parts.includes(part), `${browser}: "${name}" is in the part ${part}, which no CTest test runs`);
});

test('every transcript kept belongs to a scenario of a browser that runs it', () => {
  const written = new Set(scenarios.map(({ file, name }) => transcriptName[file](name)));
  const writtenIn = new Set(scenarios.map(({ file, name, browser }) => `${transcriptName[file](name)}.${browser}`));
  for (const kept of readdirSync(new URL('page_transcripts/', tests))) {
    const own = /^(.*)\.(chromium|firefox)\.txt$/.exec(kept);
    if (own) assert.ok(writtenIn.has(`${own[1]}.${own[2]}`), `${kept}: no ${own[2]} scenario writes it`);
    else assert.ok(written.has(kept.replace(/\.txt$/, '')), `${kept}: no scenario writes it`);
  }
});
