// Encodes each file named on the command line with the o200k_base encoder of
// the gpt-tokenizer package (its folder is the first argument) and prints one
// line of ranks per file. Special tokens are encoded as special tokens.
const { readFileSync } = require('node:fs')
const [packageDir, ...files] = process.argv.slice(2)
const { encode } = require(`${packageDir}/cjs/encoding/o200k_base.js`)
for (const file of files) {
  const text = readFileSync(file, 'utf8')
  process.stdout.write(encode(text, { allowedSpecial: 'all' }).join(' ') + '\n')
}
