/* Included, not used, by libisofs's compression filters: Windows has no child processes to wait
   for by id. */
#pragma once
