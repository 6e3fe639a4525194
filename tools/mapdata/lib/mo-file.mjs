// Reads a GNU gettext message catalogue (.mo) into a Map of msgid -> msgstr.
import fs from 'node:fs';

const kMagic = 0x950412de;

export function readMoFile(file) {
  const data = fs.readFileSync(file);
  let read;
  if (data.readUInt32LE(0) === kMagic) read = (o) => data.readUInt32LE(o);
  else if (data.readUInt32BE(0) === kMagic) read = (o) => data.readUInt32BE(o);
  else throw new Error(`${file} is no gettext catalogue`);
  const count = read(8);
  const originals = read(12);
  const translations = read(16);
  const text = (table, i) => {
    const length = read(table + i * 8);
    const offset = read(table + i * 8 + 4);
    return data.toString('utf8', offset, offset + length);
  };
  const messages = new Map();
  for (let i = 0; i < count; i++) {
    const id = text(originals, i);
    if (id) messages.set(id, text(translations, i));
  }
  return messages;
}
