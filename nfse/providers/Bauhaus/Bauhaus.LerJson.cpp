/*
 * Turns a Bauhaus JSON text into one TNFSe. LerXml decodes the text, decides which of the two
 * document kinds it holds and hands that kind's object to LerJsonNfse or LerJsonRps, which call
 * the group readers in a fixed order. The readers share the invoice behind NFSe and write straight
 * into it, so a later group can use what an earlier one stored. The order matters for the taker,
 * whose kind is worked out from the provider's municipality. Amounts the document does not carry,
 * such as the federal withholdings, are derived after the amounts they depend on.
 */
#include "Bauhaus.LerJson.hpp"

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXLerJson.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// The steps run in order: decode, choose the kind, parse, then fill. The kind is stored in tpXML
// before parsing, so it is set even when parsing raises or the result is false. Without an invoice
// the text is still parsed, and a malformed one still raises.
bool TNFSeR_Bauhaus::LerXml() {
  if (Arquivo.empty()) throw Exception("Arquivo Json não carregado.");
  const std::string texto = IsValidUtf8(Arquivo) ? Arquivo : AnsiToNativeString(Arquivo);
  const bool ehNFSe = texto.find("DadosNfse") != std::string::npos;
  tpXML = ehNFSe ? txmlNFSe : txmlRPS;
  if (NFSe) NFSe->tpXML = tpXML;

  const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(texto);
  const char* documento = ehNFSe ? "DadosNfse" : "DadosNota";
  if (!NFSe || !json->IsJSONObject(documento)) return false;
  // dados refers into the tree owned by json, so json must live until the readers return.
  TVexaJSONObject& dados = *json->GetAsJSONObject(documento);
  if (ehNFSe)
    LerJsonNfse(dados);
  else
    LerJsonRps(dados);
  return true;
}

// LerPrestador must come before LerTomador, which compares the taker's municipality with the
// provider's address read here.
void TNFSeR_Bauhaus::LerJsonNfse(TVexaJSONObject& ADados) {
  LerNota(ADados, true);
  LerPrestador(ADados);
  LerTomador(ADados);
  LerRps(ADados);
  LerServicos(ADados);
}

// An RPS gives only the provider's registration, so LerTomador compares against whatever provider
// address the invoice already holds.
void TNFSeR_Bauhaus::LerJsonRps(TVexaJSONObject& ADados) {
  LerNota(ADados, false);
  LerIdentificacaoPrestador(ADados);
  LerTomador(ADados);
  LerRps(ADados);
  LerServicos(ADados);
}

void TNFSeR_Bauhaus::LerNota(TVexaJSONObject& ADados, bool ANFSe) {
  TNFSe& n = *NFSe;
  n.Servico.CodigoMunicipio = ADados.GetAsString("MunicipioPrestacao");
  if (ANFSe) {
    n.Numero = ADados.GetAsString("NumeroNfse");
    n.CodigoVerificacao = ADados.GetAsString("CodigoValidacao");
    n.Link = LerLink(ADados, "LinkNfse");
    // The series of the service is taken from the Rps group, the same member LerRps stores as the
    // RPS series.
    if (TVexaJSONObject* rps = ADados.GetAsJSONObject("Rps")) n.SeriePrestacao = rps->GetAsString("Serie");
    n.DataEmissao = ADados.GetAsISODateTime("DataEmissao");
    n.Competencia = ADados.GetAsISODate("Competencia");
    LerSituacaoNfse(ADados);
  } else {
    bool ok = false;
    n.NaturezaOperacao = StrToNaturezaOperacao(ok, ADados.GetAsString("NaturezaOperacao"));
    if (TVexaJSONObject* atividade = ADados.GetAsJSONObject("Atividade")) {
      n.Servico.CodigoTributacaoMunicipio = atividade->GetAsString("Codigo");
      n.Servico.CodigoCnae = atividade->GetAsString("CodigoCnae");
      n.Servico.ItemListaServico = atividade->GetAsString("CodigoLc116");
      // The document carries only the code of the list item; its description is looked up from the
      // code just stored, so this line must follow the one above.
      n.Servico.xItemListaServico = ItemListaServicoDescricao(n.Servico.ItemListaServico);
    }
  }
  n.OutrasInformacoes = RestaurarQuebras(ADados.GetAsString("Observacoes"));
  LerValores(ADados);
}

void TNFSeR_Bauhaus::LerValores(TVexaJSONObject& ADados) {
  TVexaJSONObject* valores = ADados.GetAsJSONObject("Valores");
  if (!valores) return;
  TValores& v = NFSe->Servico.Valores;
  // The retention is a member of the note, not of its amounts. Without a value it stays.
  const std::string retido = ADados.GetAsString("IssRetido");
  // Only "N" means no retention; any other text that is not empty counts as retained. This is
  // reached only when the Valores group exists, so a note without it keeps its earlier retention
  // too.
  if (!retido.empty()) v.IssRetido = retido == "N" ? stNormal : stRetencao;

  v.ValorServicos = valores->GetAsFloat("ValorServicos");
  v.ValorDeducoes = valores->GetAsFloat("ValorDeducoes");
  v.ValorPis = valores->GetAsFloat("ValorPis");
  v.ValorCofins = valores->GetAsFloat("ValorCofins");
  v.ValorInss = valores->GetAsFloat("ValorInss");
  v.ValorIr = valores->GetAsFloat("ValorIr");
  v.ValorCsll = valores->GetAsFloat("ValorCsll");
  v.OutrasRetencoes = valores->GetAsFloat("OutrasRetencoes");
  v.DescontoIncondicionado = valores->GetAsFloat("DescontoIncondicionado");
  v.DescontoCondicionado = valores->GetAsFloat("DescontoCondicionado");
  v.BaseCalculo = valores->GetAsFloat("BaseCalculo");
  v.Aliquota = valores->GetAsFloat("Aliquota");
  v.ValorIss = valores->GetAsFloat("ValorIss");
  v.ValorTotalTributos = valores->GetAsFloat("ValorTotalTributos");
  NFSe->ValorCredito = valores->GetAsFloat("ValorCredito");

  // Must follow the five reads above. With PIS 6.50, COFINS 30.00 and the other three at zero it
  // gives 36.50.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // The net amount the document states stands; it is computed only when it has none.
  LiquidoDeclarado = valores->ValueExists("ValorLiquidoNota");
  // LiquidoDeclarado remembers which branch was taken. For services of 1000.00, federal
  // withholdings of 36.50, an unconditional discount of 50.00 and the other terms at zero, the
  // computed net is 913.50.
  v.ValorLiquidoNfse = LiquidoDeclarado ? valores->GetAsFloat("ValorLiquidoNota")
                                        : v.ValorServicos - (v.RetencoesFederais + v.ValorDeducoes +
                                                             v.DescontoCondicionado + v.DescontoIncondicionado +
                                                             v.ValorIssRetido);
  // Only the discounts are taken off here, not the withholdings: the same note gives 950.00.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

void TNFSeR_Bauhaus::LerSituacaoNfse(TVexaJSONObject& ADados) {
  if (!ADados.GetAsJSONObject("Cancelamento")) return;
  TNFSe& n = *NFSe;
  // A missing or non-numeric code becomes 0. Codes other than the two tested below are kept in
  // Situacao but leave SituacaoNfse as it was.
  n.Situacao = StrToIntDef(Trim(ADados.GetAsString("SituacaoNfse")), 0);
  if (n.Situacao == -8) {
    n.SituacaoNfse = snNormal;
  } else if (n.Situacao == -2) {
    n.SituacaoNfse = snCancelado;
    n.MotivoCancelamento = ADados.GetAsString("Motivo");
  }
}

void TNFSeR_Bauhaus::LerIdentificacaoPrestador(TVexaJSONObject& ADados) {
  if (TVexaJSONObject* prestador = ADados.GetAsJSONObject("Prestador"))
    NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal = prestador->GetAsString("InscricaoMunicipal");
}

void TNFSeR_Bauhaus::LerPrestador(TVexaJSONObject& ADados) {
  TVexaJSONObject* prestador = ADados.GetAsJSONObject("Prestador");
  if (!prestador) return;
  TDadosPrestador& p = NFSe->Prestador;
  p.RazaoSocial = prestador->GetAsString("RazaoSocial");
  p.NomeFantasia = prestador->GetAsString("NomeFantasia");
  // Formatting marks are dropped and leading zeros put back: "1234567000195" becomes
  // "01234567000195".
  p.IdentificacaoPrestador.CpfCnpj = PadLeft(OnlyNumber(prestador->GetAsString("Cnpj")), 14, U'0');
  p.IdentificacaoPrestador.InscricaoMunicipal = prestador->GetAsString("InscricaoMunicipal");
  LerEndereco(prestador->GetAsJSONObject("Endereco"), p.Endereco);
  LerContato(prestador->GetAsJSONObject("Contato"), p.Contato);
}

// Reads the document first and the address second, because the kind of a company depends on its
// municipality. juridica carries the answer across: it stays false for a taker abroad, so the last
// step cannot overwrite tpPJforaPais.
void TNFSeR_Bauhaus::LerTomador(TVexaJSONObject& ADados) {
  TVexaJSONObject* tomador = ADados.GetAsJSONObject("Tomador");
  if (!tomador) return;
  TDadosTomador& t = NFSe->Tomador;
  t.RazaoSocial = tomador->GetAsString("RazaoSocial");
  t.NomeFantasia = tomador->GetAsString("NomeFantasia");
  const std::string documento = tomador->GetAsString("NrDocumento");
  const std::string tipo = tomador->GetAsString("TipoPessoa");
  bool juridica = false;
  if (tipo == "E") {
    // A taker abroad: its document is no CPF and keeps its digits as they are.
    t.IdentificacaoTomador.CpfCnpj = OnlyNumber(documento);
    t.IdentificacaoTomador.Tipo = tpPJforaPais;
  } else {
    juridica = LerDocumentoTomadorJson(t.IdentificacaoTomador, documento, tipo);
  }
  LerEndereco(tomador->GetAsJSONObject("Endereco"), t.Endereco);
  LerContato(tomador->GetAsJSONObject("Contato"), t.Contato);
  // Both codes went through NormatizarCodigoMunicipio if they came from this document, so plain
  // text equality is enough.
  if (juridica)
    t.IdentificacaoTomador.Tipo = t.Endereco.CodigoMunicipio == NFSe->Prestador.Endereco.CodigoMunicipio
                                      ? tpPJdoMunicipio
                                      : tpPJforaMunicipio;
}

void TNFSeR_Bauhaus::LerEndereco(TVexaJSONObject* AEndereco, TEndereco& Endereco) {
  if (!AEndereco) return;
  Endereco.Endereco = AEndereco->GetAsString("Logradouro");
  Endereco.Numero = AEndereco->GetAsString("Numero");
  Endereco.Complemento = AEndereco->GetAsString("Complemento");
  Endereco.Bairro = AEndereco->GetAsString("Bairro");
  Endereco.CodigoMunicipio = NormatizarCodigoMunicipio(AEndereco->GetAsString("Municipio"));
  std::string uf;
  // The municipality's name and state come from its code, not from the document; a code that is
  // not numeric is looked up as 0.
  Endereco.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(Endereco.CodigoMunicipio, 0), uf);
  // A state already in the invoice wins over the one looked up.
  if (Endereco.UF.empty()) Endereco.UF = uf;
  // The postal code travels as a number: the zeros in front of its eight digits come back
  // (0, the number of no postal code, stays as it is).
  Endereco.CEP = AEndereco->GetAsString("Cep");
  // "1310100" becomes "01310100". A code with a hyphen or other marks is not a number and is left
  // alone.
  if (Endereco.CEP.size() < 8 && StrIsNumber(Endereco.CEP) && StrToIntDef(Endereco.CEP, 0) > 0)
    Endereco.CEP = PadLeft(Endereco.CEP, 8, U'0');
}

void TNFSeR_Bauhaus::LerContato(TVexaJSONObject* AContato, TContato& Contato) {
  if (!AContato) return;
  Contato.Telefone = AContato->GetAsString("Telefone");
  Contato.Email = AContato->GetAsString("Email");
}

void TNFSeR_Bauhaus::LerRps(TVexaJSONObject& ADados) {
  TVexaJSONObject* rps = ADados.GetAsJSONObject("Rps");
  if (!rps) return;
  NFSe->DataEmissaoRps = rps->GetAsISODate("DataEmissao");
  NFSe->IdentificacaoRps.Numero = rps->GetAsString("Numero");
  NFSe->IdentificacaoRps.Serie = rps->GetAsString("Serie");
}

// The list is fetched before the old items are cleared, so a wrong kind of member raises while the
// invoice still has its items.
void TNFSeR_Bauhaus::LerServicos(TVexaJSONObject& ADados) {
  // A missing list counts as empty; null or another kind raises.
  TVexaJSONArray& servicos = *ADados.GetAsJSONArray("Servicos");
  // The document's items replace the invoice's: a document read twice gives them once.
  NFSe->Servico.ItemServico.Clear();
  for (int i = 0; i < servicos.Count(); ++i) {
    TVexaJSONObject& s = *servicos.GetItemAsJSONObject(i);
    TItemServicoCollectionItem& item = *NFSe->Servico.ItemServico.New();
    item.Unidade = s.GetAsString("Unidade");
    item.Descricao = RestaurarQuebras(s.GetAsString("Descricao"));
    item.Quantidade = s.GetAsFloat("Quantidade");
    item.ValorUnitario = s.GetAsCurrency("ValorUnitario");
    // The total is computed, not read: 2.5 units at 100.00 give 250.00.
    item.ValorTotal = item.ValorUnitario * item.Quantidade;
  }
}

}  // namespace vexa
