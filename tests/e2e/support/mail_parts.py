"""What the mail tests read out of a parsed mail: its text and its attachments."""

import base64


def mail_parts(message):
    """The first text/plain part that is no attachment (None when there is none), and the attachments,
    each with its file name, content type and bytes in base64."""
    text = None
    attachments = []
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            attachments.append({
                "filename": part.get_filename(),
                "type": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True)).decode(),
            })
        elif part.get_content_type() == "text/plain" and text is None:
            text = part
    return text, attachments
