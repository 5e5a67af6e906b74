# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.
"""The options every module of the collection takes to find and run quillon."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  quillon_path:
    description:
      - The quillon program, a path or a name looked up on the station's PATH.
    type: path
    default: quillon
  visa_library:
    description:
      - The VISA library quillon loads (C(--visa-library)); quillon's own default when not given.
    type: str
'''
