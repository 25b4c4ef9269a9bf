// How both scripts end: exit code 0, or 1 with a one-line reason on the error output.

export class RenderFailure extends Error {}

// Quotes a value taken from the snapshot for a message: control characters and
// quotes come out escaped, so a reason always stays on one line.
export function quoted(value) {
  return JSON.stringify(typeof value === 'string' ? value : String(value));
}

export function runScript(main) {
  try {
    main(process.argv.slice(2));
    process.exitCode = 0;
  } catch (error) {
    const reason = error instanceof RenderFailure ? error.message : `Unexpected error: ${error?.message ?? error}`;
    process.stderr.write(`${reason.replace(/[\r\n]+/g, ' ')}\n`);
    process.exitCode = 1;
  }
}
