/*
 * Writes an invoice as the IPM family's own "nfse" document. GerarXml first sets the occurrence
 * switches through Configuracao, then creates the root and appends the groups in a fixed order,
 * each Gerar method returning a detached node that its caller attaches. Repeated groups come back
 * as lists whose nodes are moved into their parent. The switches, the layout version and the
 * municipality's Params decide which optional tags and groups appear, and problems with field
 * contents are gathered as alerts while writing goes on.
 */
#include "IPM.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaXmlWriter.Decimal.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, only when filled, never.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
// Alert identifiers: the document and its groups, the taker, the lists.
constexpr const char* kIDNota = "#1";
constexpr const char* kIDTomador = "#2";
constexpr const char* kIDLista = "#3";
// Entries of lista, parcela and linha beyond this count get an alert.
constexpr int kMaxOcorrencias = 10;

TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

// The item's quantity and unit value are fields of 15 digits written with 10 decimals
// where the whole part leaves them room; a larger value keeps the decimals that fit (a
// unit value of 100000 or more goes with 8 decimals, one of 10000000000000 with 2), so
// that every amount the layout's totals take fits the item too.
constexpr int kDigitosUnidade = 15;

// Tries the types from most to fewest decimals and takes the first that fits. 12345678 has 8 whole
// digits, so 10 and 8 decimals exceed the 15 digits and 7 fit exactly. The two-decimal type is the
// last resort and is returned without a test.
TVexaTipoCampo TipoDecimalUnidade(double AValor) {
  for (TVexaTipoCampo t : {tcDe10, tcDe8, tcDe7, tcDe6, tcDe5, tcDe4, tcDe3})
    if (CabeNoCampoDecimal(AValor, CasasDecimais(t), kDigitosUnidade)) return t;
  return tcDe2;
}

// The TOM code of a municipality given by its IBGE code as text ('' for none).
std::string CodigoTOM(const std::string& CodigoIBGE) {
  // Blank or non-numeric text is looked up as code 0 and raises nothing.
  return CodIBGEToCodTOM(StrToIntDef(Trim(CodigoIBGE), 0));
}

}  // namespace

// Sets the switches the Gerar methods read: the root gets no identifier attribute, most taker tags
// are written even when empty, and "codigo_atividade" is left out. Derived layouts call this first
// and then change what differs.
void TNFSeW_IPM::Configuracao() {
  TNFSeWClass::Configuracao();
  FpGerarID = false;
  FpNrOcorrTagsTomador = 1;
  FpNrOcorrCodigoAtividade = -1;
  NrOcorrtpOper = -1;
  NrOcorrindDest = -1;
  GerarDest = false;
  GerargReeRepRes = false;
}

// Adds the root identifier, and writes "codigo_atividade" only where the municipality's "GerarTag"
// parameter lists it. The owner is tested because GerarXml calls this before its own check for a
// missing provider.
void TNFSeW_IPM101::Configuracao() {
  TNFSeW_IPM::Configuracao();
  FpGerarID = true;
  FpNrOcorrTagsTomador = 1;
  if (FPAOwner() && FPAOwner()->GetConfigGeral().Params().ParamTemValor("GerarTag", "codigo_atividade"))
    FpNrOcorrCodigoAtividade = 1;
}

// Only warns: the entries past the limit stay in the document. Ten entries raise nothing, eleven
// raise one alert for the whole list.
void TNFSeW_IPM::AlertaOcorrencias(const char* Tag, int Quantidade) {
  if (Quantidade > kMaxOcorrencias)
    wAlerta(kIDLista, Tag, "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(kMaxOcorrencias));
}

bool TNFSeW_IPM::GerarXml() {
  Configuracao();
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_IPM.GerarXml: NFSe ou provedor não informado");
  // Alerts belong to one document, so those of an earlier generation are dropped before anything
  // is written.
  ListaDeAlertas.clear();
  // Has to be set before the first amount is written; 1234.5 with two decimals then goes out as
  // "1234,50".
  Opcoes().DecimalChar = ',';
  const TConfigGeral& geral = FPAOwner()->GetConfigGeral();
  FpNaoGerarGrupoRps = geral.Params().TemParametro("NaoGerarGrupoRps");

  Document().Clear();
  TNFSe& f = *NFSe;
  // This changes the caller's invoice: its identifier is replaced by the RPS number, whether or
  // not the attribute is written.
  f.InfID.ID = f.IdentificacaoRps.Numero;
  auto raiz = CreateElement("nfse");
  if (FpGerarID) raiz->SetAttribute(geral.Identificador, f.InfID.ID);
  // The document takes ownership here and raiz is empty afterwards; the groups are appended
  // through the plain pointer n, valid as long as the document keeps its root.
  TVexaXmlNode* n = Document().SetRootElement(std::move(raiz));

  // RPS number 15 of series 1 gives "nfse_15.1", or "nfseh_15.1" in homologation with layouts 1.00
  // and 1.01. Other layout versions get neither that prefix nor the "nfse_teste" mark, even in
  // homologation.
  const std::string rps = f.IdentificacaoRps.Numero + "." + f.IdentificacaoRps.Serie;
  const bool homologacao = (VersaoNFSe == ve100 || VersaoNFSe == ve101) && Ambiente == taHomologacao;
  if (!FpNaoGerarGrupoRps)
    n->AppendChild(
        AddNode(tcStr, kIDNota, "identificador", 1, 80, kPreenchido, (homologacao ? "nfseh_" : "nfse_") + rps));
  if (homologacao) n->AppendChild(AddNode(tcStr, kIDNota, "nfse_teste", 1, 1, kSempre, "1"));

  // A number that is blank, zero or not numeric leaves the group out, as does the
  // "NaoGerarGrupoRps" parameter, which also suppresses "identificador" above.
  if (!FpNaoGerarGrupoRps && StrToInt64Def(Trim(f.IdentificacaoRps.Numero), 0) > 0)
    n->AppendChild(GerarIdentificacaoRPS());
  n->AppendChild(GerarValoresServico());
  n->AppendChild(GerarPrestador());
  n->AppendChild(GerarTomador());
  n->AppendChild(GerarItens());
  // The group whenever the invoice carries it (the recipient is not the layout's).
  if (TemIBSCBS(f.IBSCBS, GerarDest, GerargReeRepRes)) n->AppendChild(GerarXMLIBSCBS(f.IBSCBS));
  // Tested here because GerarGenericos itself would return an empty "genericos" element for an
  // invoice without free fields.
  if (f.Genericos.Count() > 0) n->AppendChild(GerarGenericos());
  // The payment group belongs to layout 1.01 alone and is skipped for a cancelled invoice.
  if (VersaoNFSe == ve101 && f.SituacaoNfse == snNormal) n->AppendChild(GerarFormaPagamento());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarIdentificacaoRPS() {
  const TNFSe& f = *NFSe;
  auto n = CreateElement("rps");
  n->AppendChild(
      AddNode(tcStr, kIDNota, "nro_recibo_provisorio", 1, 12, kSempre, f.IdentificacaoRps.Numero, "Numero do RPS"));
  n->AppendChild(
      AddNode(tcStr, kIDNota, "serie_recibo_provisorio", 1, 2, kSempre, f.IdentificacaoRps.Serie, "Serie do RPS"));
  n->AppendChild(AddNode(tcDatVcto, kIDNota, "data_emissao_recibo_provisorio", 1, 10, kSempre, Data(f.DataEmissaoRps),
                         "Data de emissão"));
  // Date and time of the same DataEmissaoRps go into two elements. In this format "nn" stands for
  // minutes, as "mm" would mean the month.
  n->AppendChild(AddNode(tcStr, kIDNota, "hora_emissao_recibo_provisorio", 1, 8, kSempre,
                         FormatDateTime("hh:nn:ss", f.DataEmissaoRps), "Hora de emissão"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarValoresServico() {
  const TNFSe& f = *NFSe;
  const TValores& v = f.Servico.Valores;
  auto n = CreateElement("nf");
  // Only a cancelled invoice states its number and the situation "C"; for any other situation both
  // tags are absent.
  if (f.SituacaoNfse == snCancelado) {
    n->AppendChild(AddNode(tcStr, kIDNota, "numero", 0, 9, kSempre, f.Numero));
    n->AppendChild(AddNode(tcStr, kIDNota, "situacao", 1, 1, kSempre, "C"));
  }
  n->AppendChild(
      AddNode(tcDatVcto, kIDNota, "data_fato_gerador", 1, 10, kPreenchido, Data(f.Competencia), "Data de emissão"));
  n->AppendChild(AddNode(tcDe2, kIDNota, "valor_total", 1, 15, kSempre, v.ValorServicos, "Valor do Serviço"));
  n->AppendChild(
      AddNode(tcDe2, kIDNota, "valor_desconto", 1, 15, kPreenchido, v.DescontoIncondicionado, "Valor do desconto"));
  // Written even when zero, unlike the other taxes below, which disappear from the document when
  // they have no value.
  n->AppendChild(AddNode(tcDe2, kIDNota, "valor_ir", 1, 15, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcDe2, kIDNota, "valor_inss", 1, 15, kPreenchido, v.ValorInss));
  n->AppendChild(AddNode(tcDe2, kIDNota, "valor_contribuicao_social", 1, 15, kPreenchido, v.ValorCsll));
  n->AppendChild(AddNode(tcDe2, kIDNota, "valor_pis", 1, 15, kPreenchido, v.ValorPis, "Valor do PIS"));
  n->AppendChild(AddNode(tcDe2, kIDNota, "valor_cofins", 1, 15, kPreenchido, v.ValorCofins, "Valor do COFINS"));
  n->AppendChild(
      AddNode(tcStr, kIDNota, "observacao", 1, 1000, kPreenchido, f.OutrasInformacoes, "Outras Informações"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarPrestador() {
  const auto& p = NFSe->Prestador;
  auto n = CreateElement("prestador");
  n->AppendChild(
      AddNode(tcStr, kIDNota, "cpfcnpj", 11, 14, kSempre, OnlyNumber(p.IdentificacaoPrestador.CpfCnpj), "CNPJ(MF)"));
  // A municipality without a TOM code gives an empty text, and the tag is then omitted rather than
  // sent blank.
  n->AppendChild(AddNode(tcStr, kIDNota, "cidade", 1, 9, kPreenchido, CodigoTOM(p.Endereco.CodigoMunicipio)));
  return n;
}

// The foreign document alone decides the form of the group. When it is filled the taker goes as
// "E" with state and country in free text, and a CPF or CNPJ present on the invoice is not
// written. The tags after the branch are common to both forms, except that "cidade" changes its
// meaning.
std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarTomador() {
  const auto& t = NFSe->Tomador;
  const auto& id = t.IdentificacaoTomador;
  const auto& e = t.Endereco;
  const int16_t ocorr = static_cast<int16_t>(FpNrOcorrTagsTomador);
  const std::string docEstrangeiro = Trim(id.DocEstrangeiro);
  const bool estrangeiro = !docEstrangeiro.empty();
  auto n = CreateElement("tomador");

  n->AppendChild(AddNode(tcStr, kIDTomador, "endereco_informado", 1, 1, kPreenchido,
                         FPAOwner()->SimNaoOpcToStr(e.EnderecoInformado)));
  if (estrangeiro) {
    n->AppendChild(AddNode(tcStr, kIDTomador, "tipo", 1, 1, kSempre, "E"));
    n->AppendChild(AddNode(tcStr, kIDTomador, "identificador", 1, 20, kSempre, docEstrangeiro));
    n->AppendChild(AddNode(tcStr, kIDTomador, "estado", 1, 100, kSempre, e.UF));
    n->AppendChild(AddNode(tcStr, kIDTomador, "pais", 1, 100, kSempre, e.xPais));
  } else {
    const std::string documento = OnlyNumber(id.CpfCnpj);
    // The kind its CPF or CNPJ states; a taker with neither is of the kind Tipo gives.
    const TTipoPessoa tipo = id.TipoPeloDocumento(true);
    // Just these two kinds count as a natural person; every other kind a domestic taker can have
    // goes as "J".
    const bool pessoaFisica = tipo == tpPFNaoIdentificada || tipo == tpPF;
    n->AppendChild(AddNode(tcStr, kIDTomador, "tipo", 1, 1, kSempre, pessoaFisica ? "F" : "J"));
    n->AppendChild(AddNode(tcStr, kIDTomador, "cpfcnpj", 1, 14, ocorr, documento, "CNPJ(MF)"));
    n->AppendChild(
        AddNode(tcStr, kIDTomador, "ie", 0, 16, ocorr, OnlyNumber(id.InscricaoEstadual), "Inscrição Estadual"));
  }
  n->AppendChild(AddNode(tcStr, kIDTomador, "nome_razao_social", 1, 100, ocorr, t.RazaoSocial, "Razão social ou Nome"));
  n->AppendChild(AddNode(tcStr, kIDTomador, "sobrenome_nome_fantasia", 1, 100, ocorr, t.NomeFantasia));
  n->AppendChild(AddNode(tcStr, kIDTomador, "logradouro", 1, 70, ocorr, e.Endereco, "Logradouro"));
  n->AppendChild(AddNode(tcStr, kIDTomador, "email", 1, 100, ocorr, t.Contato.Email));
  // Does not follow the taker switch: an address without a number omits the tag where its
  // neighbours would go empty.
  n->AppendChild(
      AddNode(tcStr, kIDTomador, "numero_residencia", 1, 8, kPreenchido, e.Numero, "Número do Logradouro"));
  n->AppendChild(AddNode(tcStr, kIDTomador, "complemento", 1, 50, ocorr, e.Complemento, "Complemento"));
  n->AppendChild(AddNode(tcStr, kIDTomador, "ponto_referencia", 1, 100, ocorr, e.PontoReferencia));
  n->AppendChild(AddNode(tcStr, kIDTomador, "bairro", 1, 30, ocorr, e.Bairro, "Bairro"));
  // For a foreign taker the tag holds the city's name, up to 100 characters; for a domestic one it
  // holds the TOM code converted from the IBGE code.
  if (estrangeiro)
    n->AppendChild(AddNode(tcStr, kIDTomador, "cidade", 1, 100, ocorr, e.xMunicipio));
  else
    n->AppendChild(AddNode(tcStr, kIDTomador, "cidade", 1, 9, ocorr, CodigoTOM(e.CodigoMunicipio)));
  n->AppendChild(AddNode(tcStr, kIDTomador, "cep", 1, 8, ocorr, OnlyNumber(e.CEP)));
  n->AppendChild(AddNode(tcStr, kIDTomador, "ddd_fone_comercial", 1, 3, ocorr, t.Contato.DDD, "DDD"));
  n->AppendChild(AddNode(tcStr, kIDTomador, "fone_comercial", 1, 9, ocorr, t.Contato.Telefone));
  // The layout's residential and fax telephones: the invoice has none, so they go empty
  // (without the alert of a missing value, which nothing could ever fill).
  for (const char* tag : {"ddd_fone_residencial", "fone_residencial", "ddd_fax", "fone_fax"})
    n->AppendChild(AddNode(tcStr, kIDTomador, tag, 0, 9, ocorr, ""));
  return n;
}

// The nodes are unique_ptr, so they are moved out of the temporary list and the group becomes
// their owner.
std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarItens() {
  auto n = CreateElement("itens");
  for (auto& lista : GerarLista()) n->AppendChild(std::move(lista));
  return n;
}

// Makes one "lista" per service item, in the invoice's order. Description and rate fall back to
// the service's own values when the item has none; the remaining fields are taken from the item
// alone.
TNFSeW_IPM::TListaNos TNFSeW_IPM::GerarLista() {
  TListaNos r;
  const auto& s = NFSe->Servico;
  const auto& itens = s.ItemServico;
  auto& p = *FPAOwner();
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    auto n = CreateElement("lista");
    n->AppendChild(AddNode(tcStr, kIDLista, "tributa_municipio_prestador", 1, 1, kSempre,
                           p.SimNaoToStr(it.TribMunPrestador)));
    n->AppendChild(
        AddNode(tcStr, kIDLista, "codigo_local_prestacao_servico", 1, 9, kSempre, CodigoTOM(it.CodMunPrestacao)));
    n->AppendChild(AddNode(tcStr, kIDLista, "unidade_codigo", 1, 9, kPreenchido, UnidadeToStr(it.TipoUnidade)));
    // Quantity and unit value choose their decimals separately, so one item can show 10 decimals
    // for the quantity and fewer for a large price.
    n->AppendChild(AddNode(TipoDecimalUnidade(it.Quantidade), kIDLista, "unidade_quantidade", 1, kDigitosUnidade,
                           kPreenchido, it.Quantidade));
    n->AppendChild(AddNode(TipoDecimalUnidade(it.ValorUnitario), kIDLista, "unidade_valor_unitario", 1,
                           kDigitosUnidade, kPreenchido, it.ValorUnitario));
    n->AppendChild(
        AddNode(tcStr, kIDLista, "codigo_item_lista_servico", 1, 9, kSempre, OnlyNumber(it.ItemListaServico)));
    n->AppendChild(AddNode(tcStr, kIDLista, "codigo_atividade", 1, 9,
                           static_cast<int16_t>(FpNrOcorrCodigoAtividade), OnlyNumber(it.CodigoCnae)));
    // Both sides are existing strings, so the reference binds to one of them without a copy and
    // stays valid while the invoice does.
    const std::string& descricao = it.Descricao.empty() ? s.Discriminacao : it.Descricao;
    n->AppendChild(AddNode(tcStr, kIDLista, "descritivo", 1, 1000, kSempre, TrocarQuebraDeLinha(descricao)));
    // An item rate of 0 counts as not given. With a service rate of 5, an item at 0 goes as
    // "5,0000" and an item at 2 as "2,0000".
    n->AppendChild(AddNode(tcDe4, kIDLista, "aliquota_item_lista_servico", 1, 15, kSempre,
                           it.Aliquota != 0 ? it.Aliquota : s.Valores.Aliquota));
    n->AppendChild(AddNode(tcInt, kIDLista, "situacao_tributaria", 1, 4, kSempre, it.SituacaoTributaria));
    n->AppendChild(AddNode(tcDe2, kIDLista, "valor_tributavel", 1, 15, kPreenchido, it.ValorTributavel));
    n->AppendChild(AddNode(tcDe2, kIDLista, "valor_deducao", 1, 15, kPreenchido, it.ValorDeducoes));
    n->AppendChild(
        AddNode(tcDe2, kIDLista, "valor_desconto_incondicional", 1, 15, kPreenchido, it.DescontoIncondicionado));
    // Situations 3 and 4 always state the withheld ISS, zero included.
    const bool issrfSempre = it.SituacaoTributaria == 3 || it.SituacaoTributaria == 4;
    n->AppendChild(AddNode(tcDe2, kIDLista, "valor_issrf", 1, 15, issrfSempre ? kSempre : kPreenchido,
                           it.ValorISSRetido, "Valor do Imposto sobre Serviço"));
    n->AppendChild(AddNode(tcStr, kIDLista, "cno", 1, 15, kPreenchido, it.CodCNO));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("lista", itens.Count());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarGenericos() {
  auto n = CreateElement("genericos");
  for (auto& linha : GerarLinha()) n->AppendChild(std::move(linha));
  return n;
}

// Title and content are each left out when blank, but the "linha" element itself is added for
// every entry.
TNFSeW_IPM::TListaNos TNFSeW_IPM::GerarLinha() {
  TListaNos r;
  const auto& genericos = NFSe->Genericos;
  for (int i = 0; i < genericos.Count(); ++i) {
    const auto& g = *genericos[i];
    auto n = CreateElement("linha");
    n->AppendChild(AddNode(tcStr, kIDLista, "titulo", 1, 50, kPreenchido, g.Titulo, "Título do campo livre"));
    n->AppendChild(
        AddNode(tcStr, kIDLista, "descricao", 1, 200, kPreenchido, g.Descricao, "Conteúdo do campo livre."));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("linha", genericos.Count());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarFormaPagamento() {
  const auto& c = NFSe->CondicaoPagamento;
  auto n = CreateElement("forma_pagamento");
  n->AppendChild(
      AddNode(tcStr, kIDNota, "tipo_pagamento", 1, 1, kSempre, FPAOwner()->CondicaoPagToStr(c.Condicao)));
  // QtdParcela decides whether the group exists, while its rows come from the Parcelas list. The
  // two must be kept in step: a positive count with an empty list gives an empty "parcelas", and a
  // filled list with a count of 0 is not written.
  if (c.QtdParcela > 0) n->AppendChild(GerarParcelas());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_IPM::GerarParcelas() {
  auto n = CreateElement("parcelas");
  for (auto& parcela : GerarParcela()) n->AppendChild(std::move(parcela));
  return n;
}

// Number, amount and due date are written for each instalment even when empty, so a gap shows up
// in the document instead of shortening the row. The alert looks at the length of the list, not at
// QtdParcela.
TNFSeW_IPM::TListaNos TNFSeW_IPM::GerarParcela() {
  TListaNos r;
  const auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  for (int i = 0; i < parcelas.Count(); ++i) {
    const auto& p = *parcelas[i];
    auto n = CreateElement("parcela");
    n->AppendChild(AddNode(tcStr, kIDLista, "numero", 1, 2, kSempre, p.Parcela));
    n->AppendChild(AddNode(tcDe2, kIDLista, "valor", 1, 15, kSempre, p.Valor));
    n->AppendChild(AddNode(tcDatVcto, kIDLista, "data_vencimento", 10, 10, kSempre, Data(p.DataVencimento)));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("parcela", parcelas.Count());
  return r;
}

}  // namespace vexa
