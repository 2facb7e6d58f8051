// Writes the Groth16 fixtures of groth16/tests/fixtures/ from the test circuit's snarkjs files
// (groth16/tests/fixtures/circuit/, a throwaway key for tests only):
//   fixture-key.txt   the 26 constants of circuit/vk.json in the stored order of a key
//   digest-proof.json a proof made with snarkjs 0.7.6 for the five public inputs of the
//                     digests in digest-inputs.txt (control root, claim digest, control id)
// Run from the repository root with snarkjs 0.7.6 on PATH:
//   node groth16/tools/make_groth16_fixtures.mjs
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const dir = 'groth16/tests/fixtures';
const circuit = join(dir, 'circuit');
const vk = JSON.parse(readFileSync(join(circuit, 'vk.json'), 'utf8'));
const g2 = (p) => [p[0][1], p[0][0], p[1][1], p[1][0]];
const constants = [vk.vk_alpha_1[0], vk.vk_alpha_1[1], ...g2(vk.vk_beta_2), ...g2(vk.vk_gamma_2),
                   ...g2(vk.vk_delta_2), ...vk.IC.flatMap((p) => [p[0], p[1]])];
writeFileSync(join(dir, 'fixture-key.txt'), constants.join('\n') + '\n');

const digest = (label) => createHash('sha256').update(label).digest();
const root = digest('control root');
const claim = digest('claim');
const id = digest('control id');
id[31] &= 0x0f;  // the control id read little-endian must lie below r
const le = (bytes) => BigInt('0x' + Buffer.from(bytes).reverse().toString('hex'));
const inputs = [le(root.subarray(0, 16)), le(root.subarray(16)), le(claim.subarray(0, 16)),
                le(claim.subarray(16)), le(id)];
writeFileSync(join(dir, 'digest-inputs.txt'),
              [root, claim, id].map((d) => d.toString('hex')).join('\n') + '\n');

const work = mkdtempSync(join(tmpdir(), 'g16-'));
writeFileSync(join(work, 'in.json'), JSON.stringify({ a: inputs.map(String) }));
execFileSync('node', [join(circuit, 'five_js/generate_witness.js'), join(circuit, 'five_js/five.wasm'),
                      join(work, 'in.json'), join(work, 'w.wtns')]);
execFileSync('snarkjs', ['groth16', 'prove', join(circuit, 'k1.zkey'), join(work, 'w.wtns'),
                         join(dir, 'digest-proof.json'), join(work, 'public.json')]);
const pub = JSON.parse(readFileSync(join(work, 'public.json'), 'utf8'));
if (pub.join() !== inputs.map(String).join()) throw new Error('public inputs differ');
execFileSync('snarkjs', ['groth16', 'verify', join(circuit, 'vk.json'), join(work, 'public.json'),
                         join(dir, 'digest-proof.json')], { stdio: 'inherit' });
