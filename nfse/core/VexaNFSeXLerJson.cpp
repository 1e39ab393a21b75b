/*
 * Turns a JSON invoice into a TNFSe, and a service's JSON answer into the fields and error items
 * of a response. LerXml chooses the form; LerJsonNfse or LerJsonRps then parses the text and
 * passes one parsed object through the group readers, which write to the invoice that Nota gives.
 * Their order counts, because LerTomador compares the taker's municipality with the provider's,
 * which LerPrestador stores. For answers, TratarRetornoJson is the frame: it parses, lets one
 * callback record errors and another read the data, and turns exceptions into error items. The
 * other free functions fill the response from single objects of the answer.
 */
#include "VexaNFSeXLerJson.hpp"

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

TNFSeRJson::TNFSeRJson(IVexaNFSeXProviderPtr AOwner, TOpcoesLerJson AOpcoes)
    : TNFSeRClass(std::move(AOwner)), FOpcoes(AOpcoes) {}

// The group readers reach the invoice through here, so that a reader without one raises a named
// exception instead of following a null pointer.
TNFSe& TNFSeRJson::Nota() const {
  if (!NFSe) throw EVexaNFSeException("Leitor JSON sem NFSe.");
  return *NFSe;
}

bool TNFSeRJson::LerXml() {
  if (Arquivo.empty()) throw Exception("Arquivo Json não carregado.");
  // Called only for its check: a missing invoice is reported before the text is parsed, and the
  // direct use of NFSe further down relies on it.
  Nota();
  // The accents are removed from a copy, which both the search for the form and the parsing use,
  // so every text stored in the invoice comes without them.
  const std::string texto = TiraAcentos(Arquivo);
  const bool lido = texto.find("DadosNfse") != std::string::npos ? LerJsonNfse(texto) : LerJsonRps(texto);
  // This runs even when the root object was missing and lido is false, so the invoice then carries
  // the kind that was tried.
  if (FOpcoes.CopiarTipoXml) NFSe->tpXML = tpXML;
  return lido;
}

bool TNFSeRJson::LerJsonNfse(const std::string& AJson) {
  tpXML = txmlNFSe;
  const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(AJson);
  TVexaJSONObject* dados = json->GetAsJSONObject("DadosNfse");
  // The search in LerXml looks at the whole text, so the name may stand in a nested object or
  // inside a value. Here it must be an object of the root; otherwise the result is false and the
  // group readers are not run.
  if (!dados) return false;
  LerNota(*dados, false);
  LerPrestador(*dados);
  LerTomador(*dados);
  LerRps(*dados);
  LerServicos(*dados);
  return true;
}

bool TNFSeRJson::LerJsonRps(const std::string& AJson) {
  tpXML = txmlRPS;
  const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(AJson);
  TVexaJSONObject* dados = json->GetAsJSONObject("DadosNota");
  if (!dados) return false;
  LerNota(*dados, true);
  // This form takes only the provider's municipal registration. The provider's address stays as
  // the invoice had it, and LerTomador compares the taker's municipality with that one.
  LerIdentificacaoPrestador(*dados);
  LerTomador(*dados);
  LerRps(*dados);
  LerServicos(*dados);
  return true;
}

std::string TNFSeRJson::QuebrasDoTexto(const std::string& Texto) const {
  if (!FOpcoes.QuebraSemCaixa) return RestaurarQuebras(Texto);
  // Without a line-break text there is nothing to search for, so the text is returned as it came.
  if (QuebraDeLinha().empty()) return Texto;
  return FastStringReplace(Texto, QuebraDeLinha(), "\r\n", rfReplaceAll | rfIgnoreCase);
}

void TNFSeRJson::LerNota(TVexaJSONObject& ANota, bool AFormaRps) {
  TNFSe& n = Nota();
  n.Servico.CodigoMunicipio = ANota.GetAsString("MunicipioPrestacao");
  if (AFormaRps) {
    bool ok = false;
    n.NaturezaOperacao = StrToNaturezaOperacao(ok, ANota.GetAsString("NaturezaOperacao"));
    // A code the conversion does not know gives no0 rather than whatever value came back with ok
    // false.
    if (!ok) n.NaturezaOperacao = no0;
    if (TVexaJSONObject* atividade = ANota.GetAsJSONObject("Atividade")) {
      n.Servico.CodigoTributacaoMunicipio = atividade->GetAsString("Codigo");
      n.Servico.CodigoCnae = atividade->GetAsString("CodigoCnae");
      n.Servico.ItemListaServico = atividade->GetAsString("CodigoLc116");
      // The description is looked up from the item code just stored, so it must follow that
      // assignment; the document's own description, if it has one, is not read.
      if (FOpcoes.PreencherxItemListaServico)
        n.Servico.xItemListaServico = ItemListaServicoDescricao(n.Servico.ItemListaServico);
    }
  } else {
    n.Numero = ANota.GetAsString("NumeroNfse");
    n.CodigoVerificacao = ANota.GetAsString("CodigoValidacao");
    n.Link = LerLink(ANota, "LinkNfse");
    // The RPS series is stored twice: here as SeriePrestacao, and again by LerRps as
    // IdentificacaoRps.Serie.
    if (TVexaJSONObject* rps = ANota.GetAsJSONObject("Rps")) n.SeriePrestacao = rps->GetAsString("Serie");
    n.DataEmissao = ANota.GetAsISODateTime("DataEmissao");
    n.Competencia = ANota.GetAsISODate("Competencia");
    LerSituacaoNfse(ANota);
  }
  n.OutrasInformacoes = QuebrasDoTexto(ANota.GetAsString("Observacoes"));
  LerValores(ANota);
}

void TNFSeRJson::LerValores(TVexaJSONObject& ANota) {
  TVexaJSONObject* valores = ANota.GetAsJSONObject("Valores");
  // Leaving here also skips the withholding flag and the totals, so all of them keep the values
  // the invoice already had.
  if (!valores) return;
  TNFSe& n = Nota();
  TValores& v = n.Servico.Valores;
  // An amount whose member is no number (a text that states none, an object) reads as 0
  // and is told, naming the member; the rest of the note is read. A text of blanks
  // states nothing and reads 0.
  auto valor = [&](std::string_view Nome) -> double {
    try {
      return valores->GetAsFloat(Nome);
    } catch (const std::exception&) {
      std::string texto;
      // Reading the member as text can fail too, for instance when it is an object. The inner
      // catch then supplies a fixed text, so that the alert is still given and the exception does
      // not end the reading.
      try {
        texto = valores->GetAsString(Nome);
      } catch (const std::exception&) {
        texto = "(não é um número)";
      }
      if (!Trim(texto).empty()) AlertarValorIlegivel("Valores", Nome, texto);
      return 0;
    }
  };
  v.ValorServicos = valor("ValorServicos");
  v.ValorDeducoes = valor("ValorDeducoes");
  v.ValorPis = valor("ValorPis");
  v.ValorCofins = valor("ValorCofins");
  v.ValorInss = valor("ValorInss");
  v.ValorIr = valor("ValorIr");
  v.ValorCsll = valor("ValorCsll");
  v.OutrasRetencoes = valor("OutrasRetencoes");
  v.DescontoIncondicionado = valor("DescontoIncondicionado");
  v.DescontoCondicionado = valor("DescontoCondicionado");
  v.BaseCalculo = valor("BaseCalculo");
  v.Aliquota = valor("Aliquota");
  v.ValorIss = valor("ValorIss");
  v.ValorTotalTributos = valor("ValorTotalTributos");
  n.ValorCredito = valor("ValorCredito");
  // The withholding is a member of the note, beside its amounts.
  v.IssRetido = ANota.GetAsString("IssRetido") == "N" ? stNormal : stRetencao;
  // The note states no net amount: computed, and told for an NFS-e.
  TotalizarValores(v, false);
}

// The total takes off both discounts but no withholding: services of 1000 with discounts of 50 and
// 30 give 920. SomarRetencoesFederais runs first, so the federal sum is up to date when the net
// amount is calculated.
void TNFSeRJson::DerivarTotais(TValores& v) {
  SomarRetencoesFederais(v);
  v.ValorLiquidoNfse = LiquidoCalculado(v);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

void TNFSeRJson::LerSituacaoNfse(TVexaJSONObject& ANota) {
  // The note's situation is looked at only beside a cancellation object; without one, Situacao and
  // SituacaoNfse keep their earlier values.
  if (!ANota.GetAsJSONObject("Cancelamento")) return;
  TNFSe& n = Nota();
  // The blanks are trimmed before the conversion, so " -2 " counts as -2. A number other than -8
  // and -2 is kept in Situacao but leaves SituacaoNfse unchanged.
  n.Situacao = StrToIntDef(Trim(ANota.GetAsString("SituacaoNfse")), 0);
  if (n.Situacao == -8) {
    n.SituacaoNfse = snNormal;
  } else if (n.Situacao == -2) {
    n.SituacaoNfse = snCancelado;
    n.MotivoCancelamento = ANota.GetAsString("Motivo");
  }
}

void TNFSeRJson::LerIdentificacaoPrestador(TVexaJSONObject& ANota) {
  if (TVexaJSONObject* prestador = ANota.GetAsJSONObject("Prestador"))
    Nota().Prestador.IdentificacaoPrestador.InscricaoMunicipal = prestador->GetAsString("InscricaoMunicipal");
}

void TNFSeRJson::LerPrestador(TVexaJSONObject& ANota) {
  TVexaJSONObject* prestador = ANota.GetAsJSONObject("Prestador");
  if (!prestador) return;
  TDadosPrestador& p = Nota().Prestador;
  p.RazaoSocial = prestador->GetAsString("RazaoSocial");
  p.NomeFantasia = prestador->GetAsString("NomeFantasia");
  // Punctuation is dropped first and zeros are then added on the left, so a number of 13 digits
  // that lost its leading zero gets it back.
  p.IdentificacaoPrestador.CpfCnpj = PadLeft(OnlyNumber(prestador->GetAsString("Cnpj")), 14, U'0');
  p.IdentificacaoPrestador.InscricaoMunicipal = prestador->GetAsString("InscricaoMunicipal");
  LerEndereco(*prestador, p.Endereco);
  LerContato(*prestador, p.Contato);
}

bool LerDocumentoTomadorJson(TIdentificacao& AId, std::string_view ANrDocumento, std::string_view ATipoPessoa) {
  const std::string documento = OnlyNumber(ANrDocumento);
  AId.CpfCnpj = documento;
  // This kind is provisional: PessoaFisica is asked only after the number and the stated kind are
  // both in AId, and its answer then replaces the kind.
  AId.Tipo = ATipoPessoa == "J" || ATipoPessoa == "2" ? tpPJdoMunicipio : tpPF;
  const bool juridica = !AId.PessoaFisica();
  AId.Tipo = juridica ? tpPJdoMunicipio : tpPF;
  // The width follows the kind decided above: 8 digits stated as "J" are filled up to 14, while 11
  // digits stated as "J" are a person's CPF and stay 11. An empty document is not padded, since
  // zeros would look like a number.
  if (!documento.empty()) AId.CpfCnpj = PadLeft(documento, juridica ? 14 : 11, U'0');
  return juridica;
}

void TNFSeRJson::LerTomador(TVexaJSONObject& ANota) {
  TVexaJSONObject* tomador = ANota.GetAsJSONObject("Tomador");
  if (!tomador) return;
  TNFSe& n = Nota();
  TDadosTomador& t = n.Tomador;
  t.RazaoSocial = tomador->GetAsString("RazaoSocial");
  t.NomeFantasia = tomador->GetAsString("NomeFantasia");
  // The result is kept because the choice between a company inside and outside the municipality
  // has to wait until the taker's address has been read.
  const bool juridica = LerDocumentoTomadorJson(t.IdentificacaoTomador, tomador->GetAsString("NrDocumento"),
                                                 tomador->GetAsString("TipoPessoa"));
  LerEndereco(*tomador, t.Endereco);
  LerContato(*tomador, t.Contato);
  // Both codes went through NormatizarCodigoMunicipio when LerEndereco stored them, so equal
  // municipalities compare equal as text. A person keeps tpPF.
  if (juridica)
    t.IdentificacaoTomador.Tipo = t.Endereco.CodigoMunicipio == n.Prestador.Endereco.CodigoMunicipio
                                      ? tpPJdoMunicipio
                                      : tpPJforaMunicipio;
}

void TNFSeRJson::LerEndereco(TVexaJSONObject& AParte, TEndereco& Endereco) {
  TVexaJSONObject* e = AParte.GetAsJSONObject("Endereco");
  if (!e) return;
  Endereco.Endereco = e->GetAsString("Logradouro");
  Endereco.Numero = e->GetAsString("Numero");
  Endereco.Complemento = e->GetAsString("Complemento");
  Endereco.Bairro = e->GetAsString("Bairro");
  Endereco.CodigoMunicipio = NormatizarCodigoMunicipio(e->GetAsString("Municipio"));
  std::string uf;
  // The city's name comes from its code, not from the document. A code that is no number is looked
  // up as 0.
  Endereco.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(Endereco.CodigoMunicipio, 0), uf);
  // The state found with the city only fills a gap; one already in the address is kept.
  if (Endereco.UF.empty()) Endereco.UF = uf;
  Endereco.CEP = e->GetAsString("Cep");
}

void TNFSeRJson::LerContato(TVexaJSONObject& AParte, TContato& Contato) {
  TVexaJSONObject* c = AParte.GetAsJSONObject("Contato");
  if (!c) return;
  Contato.Telefone = c->GetAsString("Telefone");
  Contato.Email = c->GetAsString("Email");
}

void TNFSeRJson::LerRps(TVexaJSONObject& ANota) {
  TVexaJSONObject* rps = ANota.GetAsJSONObject("Rps");
  if (!rps) return;
  TNFSe& n = Nota();
  // Read as a date alone, whereas the NFS-e's own DataEmissao is read with its time.
  n.DataEmissaoRps = rps->GetAsISODate("DataEmissao");
  n.IdentificacaoRps.Numero = rps->GetAsString("Numero");
  n.IdentificacaoRps.Serie = rps->GetAsString("Serie");
}

void TNFSeRJson::LerServicos(TVexaJSONObject& ANota) {
  if (!ANota.ValueExists("Servicos")) return;
  // Null counts as absent; another kind raises the JSON layer's type error.
  TVexaJSONArray& servicos = *ANota.GetAsJSONArray("Servicos");
  TNFSe& n = Nota();
  // The document's items replace the invoice's: a document read twice gives them once.
  n.Servico.ItemServico.Clear();
  for (int i = 0; i < servicos.Count(); ++i) {
    TVexaJSONObject& s = *servicos.GetItemAsJSONObject(i);
    TItemServicoCollectionItem& item = *n.Servico.ItemServico.New();
    item.Unidade = s.GetAsString("Unidade");
    item.Descricao = QuebrasDoTexto(s.GetAsString("Descricao"));
    // Nothing here catches a failed conversion as LerValores does, so a quantity that cannot be
    // read as a number ends the whole reading with an exception.
    item.Quantidade = s.GetAsFloat("Quantidade");
    item.ValorUnitario = s.GetAsCurrency("ValorUnitario");
    // The total is calculated, not read, and is not rounded here: 2.5 units at 100.00 give 250.00.
    item.ValorTotal = item.ValorUnitario * item.Quantidade;
  }
}

std::string LerLink(const TVexaJSONObject& AObjeto, std::string_view Nome) { return TextoDeLink(AObjeto.GetAsString(Nome)); }

bool LerMensagemErroJson(TVexaJSONObject& ARetorno, TNFSeWebserviceResponse& Response) {
  TVexaJSONObject* msg = ARetorno.GetAsJSONObject("Message");
  if (!msg) return false;
  std::string detalhes;
  if (msg->ValueExists("DetailError")) {
    TVexaJSONArray& lista = *msg->GetAsJSONArray("DetailError");
    // Each text is put before those already gathered, which reverses the list: "a", "b" becomes
    // "b", CR, "a", CR.
    for (int i = 0; i < lista.Count(); ++i) detalhes = lista.GetItems(i) + "\r" + detalhes;
  }
  TNFSeEventoCollectionItem& item = Response.Erros().New();
  // Copy counts from 1, so the part starts at the sixth character: "ABCDE123" gives "123".
  item.Codigo = Trim(Copy(msg->GetAsString("Code"), 6, 3));
  // TrimRight removes the CR left at the end when the second text is empty, so a lone "Falha"
  // stays "Falha".
  item.Descricao = TrimRight(msg->GetAsString("Message") + "\r" + msg->GetAsString("MessageDev"));
  item.Correcao = TrimRight(msg->GetAsString("Detail") + "\r" + msg->GetAsString("DetailDev") + "\r" + detalhes);
  return true;
}

// The parsed object lives only until the callbacks return, so neither may keep a pointer or
// reference into it. An exception thrown by either callback is recorded like a parse error.
void TratarRetornoJson(TNFSeWebserviceResponse& Response, const std::function<void(TVexaJSONObject&)>& AErros,
                       const std::function<void(TVexaJSONObject&)>& ALer) {
  if (Trim(Response.ArquivoRetorno).empty()) {
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = std::string(Cod201);
    item.Descricao = std::string(Desc201);
    return;
  }
  try {
    const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(Response.ArquivoRetorno);
    AErros(*json);
    // The count covers the whole response, so an error recorded before this call also makes it
    // fail and keeps ALer from running.
    Response.Sucesso = Response.Erros().Count() == 0;
    // Sucesso is set before ALer runs and is not set again afterwards, so ALer can still turn it
    // to false, as LerEmissaoDadosNfse does for an answer without a number.
    if (Response.Sucesso) ALer(*json);
  } catch (const std::exception& E) {
    Response.Sucesso = false;
    TNFSeEventoCollectionItem& item = Response.Erros().New();
    item.Codigo = std::string(Cod215);
    item.Descricao = std::string(Desc215) + E.what();
  }
}

bool EmitidaEmAmbienteDeTeste(const std::string& AIndicador, const std::string& ADescricao,
                              TNFSeWebserviceResponse& Response) {
  // The search respects case and finds the words anywhere in the text.
  if (AIndicador.find("AMBIENTE DE TESTE") == std::string::npos) return false;
  Response.Sucesso = false;
  Response.NumeroNota.clear();
  Response.DescSituacao = "ATENÇÃO! AMBIENTE DE TESTE PARA VALIDAÇÃO DE INTEGRAÇÃO.";
  TNFSeEventoCollectionItem& item = Response.Erros().New();
  item.Codigo = std::string(Cod999);
  item.Descricao = ADescricao;
  item.Correcao =
      "ENTRAR EM CONTATO COM A PREFEITURA PARA PEDIR A MUDANÇA PARA AMBIENTE EM PRODUÇÃO DO CNPJ DO EMISSOR";
  return true;
}

void LerEmissaoDadosNfse(TVexaJSONObject* ADadosNfse, TNFSeWebserviceResponse& Response) {
  Response.NumeroNota = GetAsString(ADadosNfse, "Numero");
  const std::string mensagem = GetAsString(ADadosNfse, "Mensagem");
  // The test environment is checked first because its answer may carry a number: with the
  // conditions swapped, such a note would pass as issued. It also returns here, so the same answer
  // does not get a second error for the number that was just cleared.
  if (EmitidaEmAmbienteDeTeste(mensagem, mensagem, Response) || !Trim(Response.NumeroNota).empty()) return;
  // An answer without error and without NFS-e number issued nothing.
  Response.Sucesso = false;
  TNFSeEventoCollectionItem& item = Response.Erros().New();
  item.Codigo = std::string(Cod203);
  item.Descricao = std::string(Desc203);
}

// Sucesso is left alone: this only copies data, and the caller decides whether the query
// succeeded.
void LerRespostaDadosNfse(TVexaJSONObject& ADadosNfse, TNFSeWebserviceResponse& Response) {
  TVexaJSONObject* rps = ADadosNfse.GetAsJSONObject("Rps");
  Response.NumeroNota = ADadosNfse.GetAsString("NumeroNfse");
  Response.SerieNota = GetAsString(rps, "Serie");
  Response.Data = ADadosNfse.GetAsISODateTime("DataEmissao");
  Response.Link = LerLink(ADadosNfse, "LinkNfse");
  Response.Protocolo = ADadosNfse.GetAsString("CodigoValidacao");
  Response.Situacao = ADadosNfse.GetAsString("SituacaoNfse");
  Response.NumeroLote = GetAsString(rps, "Numero");
  // The situation is compared as text and exactly, with other codes than the -8 and -2 that
  // LerSituacaoNfse expects in the invoice form.
  if (Response.Situacao == "2") {
    Response.DescSituacao = "Cancelada";
    Response.DataCanc = GetAsISODate(ADadosNfse.GetAsJSONObject("Cancelamento"), "Data");
  } else {
    Response.DescSituacao = "Normal";
  }
}

}  // namespace vexa
