// Runs the Debian tools the generators need, failing loudly with the tool's own words.
import { execFileSync } from 'node:child_process';

export function run(command, args, options = {}) {
  try {
    return execFileSync(command, args, { stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 30, ...options });
  } catch (error) {
    const stderr = error.stderr ? error.stderr.toString().trim() : '';
    throw new Error(`${command} ${args.join(' ')} failed: ${stderr || error.message}`);
  }
}
