// Packs a .tiktoken vocabulary (one "<base64 bytes> <rank>" line per token)
// into the encoder's binary form: the tokens in rank order, each as one
// length byte followed by its bytes. Ranks must run 0, 1, 2, … without gaps,
// so a token's rank is its position; anything else stops the build.
import { readFileSync, writeFileSync } from 'node:fs'

const [input, output] = process.argv.slice(2)
const lines = readFileSync(input, 'utf8').split('\n').filter((line) => line.length > 0)
const parts = []
lines.forEach((line, expected) => {
  const [base64, rank] = line.split(' ')
  if (Number(rank) !== expected) throw new Error(`${input}: rank ${rank} where ${expected} was expected`)
  const bytes = Buffer.from(base64, 'base64')
  if (bytes.length === 0 || bytes.length > 255) throw new Error(`${input}: token ${rank} has ${bytes.length} bytes`)
  parts.push(Buffer.from([bytes.length]), bytes)
})
writeFileSync(output, Buffer.concat(parts))
