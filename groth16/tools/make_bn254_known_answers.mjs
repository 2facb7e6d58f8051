// Writes the BN254 known answers of groth16/tests/fixtures/bn254-known-answers.txt with an
// independent implementation: @noble/curves 2.4.0 from the npm registry.
//   npm install @noble/curves@2.4.0 && node make_bn254_known_answers.mjs > bn254-known-answers.txt
import { bn254 } from '@noble/curves/bn254.js';
import { createHash } from 'node:crypto';

const { Fp, Fp2, Fp12, Fr } = bn254.fields;
const r = Fr.ORDER;
const G1 = bn254.G1.Point.BASE;
const G2 = bn254.G2.Point.BASE;

// Deterministic scalars: SHA-256 of a label, reduced mod r.
const scalar = (label) => BigInt('0x' + createHash('sha256').update(label).digest('hex')) % r;
const fp2 = (v) => [v.c0, v.c1];
const fp12 = (v) => [v.c0.c0, v.c0.c1, v.c0.c2, v.c1.c0, v.c1.c1, v.c1.c2].flatMap(fp2);
const line = (...parts) => console.log(parts.flat().map(String).join(' '));

console.log('# BN254 known answers from @noble/curves 2.4.0 (groth16/tools/make_bn254_known_answers.mjs).');
console.log('# g1 k x y | g2 k x.c0 x.c1 y.c0 y.c1 | pairing a b e([a] G1, [b] G2) as 12 Fq: c0.c0.c0 c0.c0.c1 c0.c1.c0 ... c1.c2.c1');
console.log('# fq12 a b a*b a^-1 frobenius(a) | g2_outside x.c0 x.c1 y.c0 y.c1 (on the twist, not in G2)');

const ks = [1n, 2n, 3n, r - 1n, scalar('k0'), scalar('k1'), scalar('k2')];
for (const k of ks) {
  const p = G1.multiply(k).toAffine();
  line('g1', k, p.x, p.y);
}
for (const k of ks) {
  const q = G2.multiply(k).toAffine();
  line('g2', k, fp2(q.x), fp2(q.y));
}
const pairs = [[1n, 1n], [2n, 1n], [1n, 2n], [scalar('a0'), scalar('b0')], [scalar('a1'), scalar('b1')], [r - 1n, 1n]];
const values = [];
for (const [a, b] of pairs) {
  // The reduced pairing itself: noble's Miller loop raised to (q^12 - 1) / r by plain
  // exponentiation (noble's own final exponentiation yields a fixed power of it).
  const e = Fp12.pow(bn254.pairing(G1.multiply(a), G2.multiply(b), false), (Fp.ORDER ** 12n - 1n) / r);
  values.push(e);
  line('pairing', a, b, fp12(e));
}
// Field-tower answers on non-unitary elements: a Miller-loop-like value times a constant.
const x = Fp12.mul(values[3], Fp12.fromBigTwelve(Array.from({ length: 12 }, (_, i) => BigInt(i * 7 + 3))));
const y = Fp12.fromBigTwelve(Array.from({ length: 12 }, (_, i) => scalar('y' + i)));
line('fq12', fp12(x), fp12(y), fp12(Fp12.mul(x, y)), fp12(Fp12.inv(x)), fp12(Fp12.frobeniusMap(x, 1)));

// Twist points outside G2: y^2 = x^3 + b' over Fp2 with r * P != O.
const b2 = bn254.G2.Point.CURVE().b;
let found = 0;
for (let i = 1n; found < 2; ++i) {
  const px = Fp2.create({ c0: i, c1: 1n });
  const rhs = Fp2.add(Fp2.mul(Fp2.sqr(px), px), b2);
  let py;
  try { py = Fp2.sqrt(rhs); } catch { continue; }
  if (!Fp2.eql(Fp2.sqr(py), rhs)) continue;
  const P = bn254.G2.Point.fromAffine({ x: px, y: py });
  let inSubgroup;
  try { inSubgroup = P.multiplyUnsafe(r).is0(); } catch { inSubgroup = false; }
  if (inSubgroup) continue;
  line('g2_outside', fp2(px), fp2(py));
  ++found;
}
