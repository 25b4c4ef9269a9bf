// Fills the home page template with the draft in the constant homeDraft (the
// home draft's JSON form). Every text goes in as a text node, never as HTML;
// images and links take only web addresses and the template's own images.
(function () {
  'use strict';

  const draft = typeof homeDraft === 'object' && homeDraft !== null ? homeDraft : {};

  function text(value) {
    return typeof value === 'string' ? value : '';
  }

  function list(value) {
    return Array.isArray(value) ? value.filter((item) => typeof item === 'object' && item !== null) : [];
  }

  function webAddress(value) {
    const address = text(value).trim();
    return /^https?:\/\/[^\s]+$/i.test(address) ? address : null;
  }

  // A web image, or one of the template's own ("assets/…", no way out of the folder).
  function imageAddress(value) {
    const address = text(value).trim();
    if (/^assets\/[A-Za-z0-9._\/-]+$/.test(address) && !address.split('/').includes('..'))
      return address;
    return webAddress(address);
  }

  function element(name, className, content) {
    const node = document.createElement(name);
    if (className)
      node.className = className;
    if (content !== undefined)
      node.textContent = content;
    return node;
  }

  function image(value, alt) {
    const address = imageAddress(value);
    if (address === null)
      return element('div', 'missing');
    const node = document.createElement('img');
    node.alt = alt;
    node.src = address;
    return node;
  }

  for (const node of document.querySelectorAll('[data-text]'))
    node.textContent = text(draft[node.dataset.text]);

  for (const node of document.querySelectorAll('img[data-image]')) {
    const address = imageAddress(draft[node.dataset.image]);
    if (address === null)
      node.remove();
    else
      node.src = address;
  }

  const fillers = {
    buttons(holder) {
      for (const button of list(draft.buttons)) {
        const href = webAddress(button.url);
        const node = element(href === null ? 'span' : 'a', '', text(button.label));
        if (href !== null)
          node.href = href;
        holder.append(node);
      }
    },
    links(holder) {
      for (const link of list(draft.links)) {
        const href = webAddress(link.url);
        const tile = element(href === null ? 'div' : 'a', 'tile');
        if (href !== null)
          tile.href = href;
        tile.append(image(link.image, text(link.label)), element('span', '', text(link.label)));
        const item = element('li');
        item.append(tile);
        holder.append(item);
      }
    },
    faqs(holder) {
      for (const faq of list(draft.faqs)) {
        const block = element('div', 'faq');
        block.append(element('h3', '', text(faq.question)), element('p', '', text(faq.answer)));
        holder.append(block);
      }
    },
  };

  for (const holder of document.querySelectorAll('[data-list]')) {
    const fill = fillers[holder.dataset.list];
    if (fill)
      fill(holder);
  }
})();
