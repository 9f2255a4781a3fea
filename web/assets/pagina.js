// The form page, where scripts run: the same form sent through
// XMLHttpRequest to the API, so the upload's progress can be shown, then a
// "validando" state while the run goes, then the result page. Without this
// script the form posts itself and the answer comes when the run is over.
(function () {
  'use strict';
  var form = document.getElementById('envio');
  if (!form || !window.FormData || !window.XMLHttpRequest) return;
  var botao = document.getElementById('criticar');
  var andamento = document.getElementById('andamento');
  var barra = document.getElementById('barra');
  var estado = document.getElementById('estado');
  var erro = document.getElementById('erro');

  function emCurso(sim) {
    botao.disabled = sim;
    form.setAttribute('aria-busy', sim ? 'true' : 'false');
    andamento.hidden = !sim;
  }

  function mostraErro(texto) {
    emCurso(false);
    erro.textContent = texto;
    erro.hidden = false;
    erro.focus();
  }

  // The server's own words when it gave them; its status otherwise.
  function textoDoErro(xhr) {
    try {
      var corpo = JSON.parse(xhr.responseText);
      if (corpo && typeof corpo.erro === 'string' && corpo.erro !== '') return corpo.erro;
    } catch (e) { /* not JSON: a proxy's page, say */ }
    return 'o servidor respondeu com a situação HTTP ' + xhr.status + (xhr.statusText ? ' (' + xhr.statusText + ')' : '') + '.';
  }

  // Only a page of this server: an answer must never send the browser away.
  function paginaDoResultado(xhr) {
    try {
      var corpo = JSON.parse(xhr.responseText);
      var pagina = corpo && corpo.links && corpo.links.pagina;
      if (typeof pagina === 'string' && /^\/resultados\/[0-9a-f]+$/.test(pagina)) return pagina;
    } catch (e) { /* falls through */ }
    return null;
  }

  form.addEventListener('submit', function (evento) {
    evento.preventDefault();
    var dados = new FormData(form);
    erro.hidden = true;
    erro.textContent = '';
    barra.max = 100;
    barra.value = 0;
    estado.textContent = 'Enviando os arquivos: 0%';
    emCurso(true);

    var xhr = new XMLHttpRequest();
    xhr.open('POST', '/api/v1/criticas');
    xhr.setRequestHeader('Accept', 'application/json');
    xhr.upload.addEventListener('progress', function (e) {
      if (!e.lengthComputable || e.total === 0) return;
      var feito = Math.floor(e.loaded * 100 / e.total);
      barra.value = feito;
      estado.textContent = 'Enviando os arquivos: ' + feito + '%';
    });
    xhr.upload.addEventListener('load', function () {
      // No figure for the run's progress: an indeterminate bar.
      barra.removeAttribute('value');
      estado.textContent = 'Arquivos enviados; validando...';
    });
    xhr.addEventListener('load', function () {
      if (xhr.status === 201) {
        var pagina = paginaDoResultado(xhr);
        if (pagina) {
          estado.textContent = 'Crítica concluída; abrindo o resultado...';
          window.location.assign(pagina);
          return;
        }
        mostraErro('Não foi possível mostrar o resultado: a resposta do servidor não indica a sua página.');
        return;
      }
      mostraErro('Não foi possível criticar os arquivos: ' + textoDoErro(xhr));
    });
    xhr.addEventListener('error', function () {
      mostraErro('Não foi possível enviar os arquivos: a conexão com o servidor falhou.');
    });
    xhr.addEventListener('abort', function () {
      mostraErro('O envio dos arquivos foi interrompido.');
    });
    xhr.send(dados);
  });

  // Back from the result page, a browser may show this page as it was left.
  window.addEventListener('pageshow', function () { emCurso(false); });
}());
