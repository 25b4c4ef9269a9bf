// The only way either script writes: files inside one output folder, at paths
// made of checked segments, never through a link, each recorded with its size
// and SHA-256 for the revision manifest.

import { createHash } from 'node:crypto';
import * as fs from 'node:fs';
import * as path from 'node:path';
import { RenderFailure, quoted } from './failure.mjs';
import { isSegment } from './site-address.mjs';

// Why `folder` could not be made. A recursive mkdir in a folder that cannot be
// written reports ENOENT for the part it could not make; making that part
// alone gives the system's real reason (EROFS, EACCES, ...).
function creationFailure(folder, error) {
  let missing = path.resolve(folder);
  while (!fs.existsSync(path.dirname(missing)) && path.dirname(missing) !== missing)
    missing = path.dirname(missing);
  try {
    fs.mkdirSync(missing);
    fs.rmdirSync(missing);
  } catch (direct) {
    if (direct.code !== 'EEXIST')
      return direct.code ?? direct.message;
  }
  return error.code ?? error.message;
}

export class OutputFolder {
  // Creates the folder (with its parents) when it does not exist yet.
  static create(folder) {
    try {
      fs.mkdirSync(folder, { recursive: true });
    } catch (error) {
      throw new RenderFailure(`Cannot create the output folder ${quoted(folder)}: ${creationFailure(folder, error)}.`);
    }
    return OutputFolder.open(folder);
  }

  // An output folder that must exist already.
  static open(folder) {
    let root;
    try {
      root = fs.realpathSync(folder);
    } catch {
      throw new RenderFailure(`The output folder ${quoted(folder)} does not exist.`);
    }
    if (!fs.statSync(root).isDirectory())
      throw new RenderFailure(`The output folder ${quoted(folder)} is not a folder.`);
    return new OutputFolder(root);
  }

  constructor(root) {
    this.root = root;
    this.written = new Map();
  }

  // Writes `data` to the file at `relative` ("a/b/c.html"), creating its folders.
  write(relative, data) {
    const target = this.#prepare(relative);
    const bytes = typeof data === 'string' ? Buffer.from(data, 'utf8') : data;
    let fd;
    try {
      // O_NOFOLLOW: a link put in the way since the check is refused, not followed.
      fd = fs.openSync(target, fs.constants.O_WRONLY | fs.constants.O_CREAT | fs.constants.O_TRUNC |
        fs.constants.O_NOFOLLOW, 0o644);
      fs.writeSync(fd, bytes);
    } catch (error) {
      throw new RenderFailure(`Cannot write ${quoted(relative)}: ${error.code ?? error.message}.`);
    } finally {
      if (fd !== undefined)
        fs.closeSync(fd);
    }
    this.written.set(relative, {
      size: bytes.length,
      sha256: createHash('sha256').update(bytes).digest('hex'),
    });
  }

  // Every file written so far, by relative path, in path order.
  files() {
    return [...this.written.entries()]
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
      .map(([file, facts]) => ({ path: `/${file}`, ...facts }));
  }

  // The absolute path of `relative` once its folders exist; refuses links and
  // anything that would resolve outside the root.
  #prepare(relative) {
    const segments = relative.split('/');
    if (!segments.every(isSegment))
      throw new RenderFailure(`Refusing to write ${quoted(relative)}: not a plain file path.`);
    let folder = this.root;
    for (const [index, segment] of segments.entries()) {
      const next = path.join(folder, segment);
      if (path.dirname(next) !== folder || !next.startsWith(this.root + path.sep))
        throw new RenderFailure(`Refusing to write ${quoted(relative)}: outside the output folder.`);
      const last = index === segments.length - 1;
      let stat = null;
      try {
        stat = fs.lstatSync(next);
      } catch (error) {
        if (error.code !== 'ENOENT')
          throw new RenderFailure(`Cannot write ${quoted(relative)}: ${error.code ?? error.message}.`);
      }
      if (stat?.isSymbolicLink())
        throw new RenderFailure(`Refusing to write ${quoted(relative)} through a link.`);
      if (last) {
        if (stat && !stat.isFile())
          throw new RenderFailure(`Refusing to write ${quoted(relative)}: something else is in its place.`);
        return next;
      }
      if (!stat) {
        fs.mkdirSync(next);
      } else if (!stat.isDirectory()) {
        throw new RenderFailure(`Refusing to write ${quoted(relative)}: ${quoted(segment)} is not a folder.`);
      }
      folder = next;
    }
    throw new RenderFailure('Refusing to write an empty path.');
  }
}
