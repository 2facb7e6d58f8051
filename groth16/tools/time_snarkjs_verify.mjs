// Times snarkjs's own verification of the fixture proof in one process (after a warm-up), for
// comparison with the ornix-bench figure BM_Groth16Verify. Run from the repository root:
//   NODE_PATH=$(npm root -g) node groth16/tools/time_snarkjs_verify.mjs
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
const require = createRequire(import.meta.url);
const snarkjs = require(require.resolve('snarkjs', { paths: [process.env.NODE_PATH || ''] }));
const dir = 'groth16/tests/fixtures/circuit';
const vk = JSON.parse(readFileSync(`${dir}/vk.json`, 'utf8'));
const proof = JSON.parse(readFileSync(`${dir}/proof.json`, 'utf8'));
const pub = JSON.parse(readFileSync(`${dir}/public.json`, 'utf8'));
const quiet = { info() {}, debug() {}, warn() {}, error() {} };
if (!(await snarkjs.groth16.verify(vk, pub, proof, quiet))) throw new Error('the proof does not verify');
const runs = 20;
const start = process.hrtime.bigint();
for (let i = 0; i < runs; ++i) await snarkjs.groth16.verify(vk, pub, proof, quiet);
const ms = Number(process.hrtime.bigint() - start) / 1e6 / runs;
console.log(`snarkjs ${snarkjs.version ?? '0.7.6'} groth16.verify: ${ms.toFixed(2)} ms per proof (mean of ${runs})`);
process.exit(0);
