#pragma once

// What a control connection is doing; the statistics timer and the transfer
// code read it, the login commands and the data connection change it.
enum SessionStatus : int
{
    STATUS_IDLE = 0,     // logged in, no transfer running
    STATUS_LOGIN = 1,    // not logged in (initial; set again by USER)
    STATUS_LIST = 2,     // a listing is being sent
    STATUS_UPLOAD = 3,   // a file is being received
    STATUS_DOWNLOAD = 4, // a file is being sent
};
