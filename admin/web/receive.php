<?php
// Runline: the receiving script of a web Site.
//
// Runline Administrator posts a Site's Message Control File here (the Site's "MCF Upload
// Location"), and the upload test of the Sites tab posts its test file. This script stores the
// file in the folder the Site's agents download from and answers the console.
//
//   request  POST, multipart/form-data, one part named "file" whose file name is
//            "runlinemessage.rnl" (the message) or "$runline$.rnl" (the upload test's file)
//   stored   under that name in $storeFolder, at most 2048 bytes, replacing the file whole:
//            written to a temporary file in the same folder and renamed over it, so an agent
//            never reads half a message
//   answer   status 200 with the body RECEIVED when stored; FAILED TO STORE FILE when not (no
//            part, another name, more than 2048 bytes, a folder it may not write)
//   log      one line for each refusal in the web server's error log, saying why, at most
//            RUNLINE_LOG_CHARS characters; names in it escaped (runline_shown)
//
// The script stores nothing else: a name with a folder in it, "..", a script or a dot file is
// refused. PHP cuts the folders off an announced name before the script sees it; PHP 8.1 and
// later keep the name whole as well, and that is the name checked.

// The folder the message files are stored in: the folder the Site's agents download from, as an
// absolute path; empty: the folder of this script. The web server's user must be able to create
// and rename files in it.
$storeFolder = '';

// ---------------------------------------------------------------------------------------------

const RUNLINE_STORED_NAMES = ['runlinemessage.rnl', '$runline$.rnl'];
const RUNLINE_MAX_BYTES = 2048;
// The longest line written to the web server's error log, the note of a cut included.
const RUNLINE_LOG_CHARS = 300;

// The answer is read by a program: no PHP notice or warning may come into it.
ini_set('display_errors', '0');

function runline_answer(string $text): void
{
    header('Content-Type: text/plain; charset=us-ascii');
    header('Cache-Control: no-store');
    echo $text;
}

// A name for the log, in quotes: every byte that is not printable ASCII, a quote or a backslash
// as \xNN, so a name of any bytes shows whole and no name writes anything but itself into the log.
function runline_shown(string $name): string
{
    static $escapes = null;
    if ($escapes === null) {
        $escapes = [];
        for ($code = 0; $code < 256; ++$code) {
            if ($code < 0x20 || $code > 0x7e || $code === 0x22 || $code === 0x5c) {
                $escapes[chr($code)] = sprintf('\\x%02x', $code);
            }
        }
    }
    return '"' . strtr($name, $escapes) . '"';
}

// Logs why a post was refused, in one line of at most RUNLINE_LOG_CHARS characters: a longer one
// (a name of any length may be announced) is cut, and says so. why is printable ASCII, every name
// in it shown by runline_shown.
function runline_refuse(string $why): void
{
    $line = 'Runline receive.php: ' . $why;
    if (strlen($line) > RUNLINE_LOG_CHARS) {
        $note = ' ... (cut, ' . strlen($line) . ' characters in all)';
        // No escape is cut in two: every backslash in the line begins one.
        $line = preg_replace('/\\\\(x[0-9a-f]?)?$/', '', substr($line, 0, RUNLINE_LOG_CHARS - strlen($note))) . $note;
    }
    error_log($line);
    runline_answer('FAILED TO STORE FILE');
}

// The bytes of the posted part, or the reason it cannot be taken.
function runline_posted_bytes(array $part, ?string &$why): ?string
{
    if ($part['error'] === UPLOAD_ERR_INI_SIZE || $part['error'] === UPLOAD_ERR_FORM_SIZE) {
        $why = 'the file is larger than PHP takes (upload_max_filesize)';
        return null;
    }
    if ($part['error'] !== UPLOAD_ERR_OK || !is_uploaded_file($part['tmp_name'])) {
        $why = 'the file did not arrive whole (upload error ' . $part['error'] . ')';
        return null;
    }
    if ($part['size'] > RUNLINE_MAX_BYTES) {
        $why = 'the file is larger than ' . RUNLINE_MAX_BYTES . ' bytes';
        return null;
    }
    // Read no more than one byte past the limit, whatever the size said.
    $bytes = @file_get_contents($part['tmp_name'], false, null, 0, RUNLINE_MAX_BYTES + 1);
    if ($bytes === false) {
        $why = 'the uploaded file cannot be read';
        return null;
    }
    if (strlen($bytes) > RUNLINE_MAX_BYTES) {
        $why = 'the file is larger than ' . RUNLINE_MAX_BYTES . ' bytes';
        return null;
    }
    return $bytes;
}

// Writes bytes to a new temporary file in folder and renames it to name there. False when any
// step fails; the temporary file is then gone and the file under name is as it was.
function runline_store(string $folder, string $name, string $bytes, ?string &$why): bool
{
    $temp = $folder . '/.runline-' . bin2hex(random_bytes(8)) . '.tmp';
    // 'x': a new file or nothing; a link or file already there is never written through.
    $handle = @fopen($temp, 'xb');
    if ($handle === false) {
        $why = 'cannot create a file in ' . runline_shown($folder);
        return false;
    }
    $written = @fwrite($handle, $bytes);
    $whole = $written === strlen($bytes) && @fflush($handle);
    if ($whole && function_exists('fsync')) {
        $whole = @fsync($handle);
    }
    $whole = @fclose($handle) && $whole;
    if ($whole) {
        if (@rename($temp, $folder . '/' . $name)) {
            return true;
        }
        $why = 'cannot rename the new file to ' . runline_shown($name) . ' in ' . runline_shown($folder);
    } else {
        $why = 'cannot write ' . strlen($bytes) . ' bytes in ' . runline_shown($folder) . ' (disk full?)';
    }
    @unlink($temp);
    return false;
}

function runline_receive(string $storeFolder): void
{
    $part = $_FILES['file'] ?? null;
    if (!is_array($part) || !isset($part['name'])) {
        runline_refuse('no file part named "file" in the request');
        return;
    }
    // PHP cuts the folders off the announced name (PHP 8.1 and later keep it whole in
    // full_path): a name that names a place elsewhere is refused, not stored under its last part.
    $announced = $part['full_path'] ?? $part['name'];
    if (!is_string($announced) || $announced !== $part['name']
        || !in_array($announced, RUNLINE_STORED_NAMES, true)) {
        runline_refuse('refused a file of another name: ' . (is_string($announced) ? runline_shown($announced) : 'several'));
        return;
    }
    $why = null;
    $bytes = runline_posted_bytes($part, $why);
    if ($bytes === null) {
        runline_refuse($why);
        return;
    }
    $folder = $storeFolder === '' ? __DIR__ : rtrim($storeFolder, '/');
    if (!runline_store($folder, $announced, $bytes, $why)) {
        runline_refuse($why);
        return;
    }
    runline_answer('RECEIVED');
}

runline_receive($storeFolder);
