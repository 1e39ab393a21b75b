// The NFS-e document tree: defaults, Clear, the lists and the consultation link.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// Counts live instances of a list item so tests can see items being destroyed.
struct TContado {
  // One counter serves the whole program, so a test that reads it sets it to 0 first.
  static inline int vivos = 0;
  // Only this constructor counts up. The implicit copy constructor does not, while the destructor
  // still counts down, so a list that copied its items would push the count below the true number.
  TContado() { ++vivos; }
  ~TContado() { --vivos; }
  int Valor = 0;
};
// Adds nothing to the template, so what the list tests see is the behaviour of TVexaDocCollection
// itself.
class TContadoCollection : public TVexaDocCollection<TContado> {};

}  // namespace

// Checks the state straight after construction, with no call to Clear beforehand. EXPECT is used
// rather than ASSERT, so one run reports all the defaults that have moved instead of stopping at
// the first.
TEST(NFSeDocumento, NewDocumentDefaults) {
  TNFSe n;
  // Root: non-zero defaults set by the reset, and first enumerators that are not neutral.
  EXPECT_EQ(n.NaturezaOperacao, no1);
  EXPECT_EQ(n.OptanteSimplesNacional, snNao);
  EXPECT_EQ(n.OptanteMEISimei, snNao);
  EXPECT_EQ(n.IncentivadorCultural, snNao);
  EXPECT_EQ(n.EmpreitadaGlobal, EgOutros);
  EXPECT_EQ(n.Producao, snSim);
  EXPECT_EQ(n.DeducaoMateriais, snSim);
  EXPECT_EQ(n.infAdicAT, snSim);
  EXPECT_EQ(n.Transacao, snSim);
  EXPECT_EQ(n.SituacaoTrib, tsTributadaNoPrestador);
  EXPECT_EQ(n.TipoTributacaoRPS, ttTribnoMun);
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trRPS);
  // Required codes of the national groups start not stated, never as a statement.
  EXPECT_EQ(n.subst.cMotivo, cmNenhum);
  EXPECT_EQ(n.Servico.Valores.tribMun.tpBM, tbNenhum);
  EXPECT_EQ(n.Servico.comExt.vincPrest, vpDesconhecido);
  EXPECT_EQ(n.Servico.Locacao.categ, cNenhum);
  EXPECT_EQ(n.Servico.Locacao.objeto, oNenhum);
  EXPECT_EQ(n.Servico.ExplRod.rodagem, trNenhum);
  EXPECT_EQ(n.Transportadora.vTipoFreteTrans, tfPrestador);
  EXPECT_EQ(n.tpXML, txmlRPS);
  EXPECT_EQ(n.RegimeApuracaoSN, raNenhum);  // not stated
  // Dates are day numbers with 0 as the blank value. Zero is still a formattable date: the last
  // date test expects it to print as 30/12/1899.
  EXPECT_EQ(n.DataEmissao, 0);
  EXPECT_EQ(n.Situacao, 0);
  EXPECT_TRUE(n.Numero.empty());
  EXPECT_FALSE(n.NfseCancelamento.Sucesso);

  // Parties.
  EXPECT_EQ(n.Tomador.TomadorExterior, snNao);
  EXPECT_EQ(n.Tomador.AtualizaTomador, snSim);
  EXPECT_EQ(n.Intermediario.IssRetido, stRetencao);
  EXPECT_EQ(n.Prestador.Endereco.EnderecoInformado, snoSim);
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.Tipo, tpPFNaoIdentificada);
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.cNaoNIF, tnnNaoInformado);

  // Service and values: the service sets its ISS situation to "not withheld", while a
  // values group on its own starts at the first enumerator.
  EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
  // A fresh TValores is therefore not equivalent to the group inside a new service: assigning one
  // over Servico.Valores would turn stNormal into stRetencao.
  EXPECT_EQ(TValores{}.IssRetido, stRetencao);
  EXPECT_EQ(n.Servico.Valores.RetidoPis, snSim);
  EXPECT_EQ(n.Servico.Valores.RetidoCpp, snSim);
  EXPECT_EQ(n.Servico.Valores.TipoDeducao, tdNenhum);
  EXPECT_EQ(n.Servico.LocalPrestacao, lpMunicipio);
  EXPECT_FALSE(n.Servico.PrestadoEmViasPublicas);
  EXPECT_EQ(n.Servico.Tributacao, ttIsentaISS);
  EXPECT_EQ(n.Servico.ExigibilidadeISS, exiExigivel);
  EXPECT_EQ(n.Servico.ResponsavelRetencao, rtTomador);
  EXPECT_EQ(n.CondicaoPagamento.Condicao, cpAVista);
  // The national layout's required codes start not stated.
  EXPECT_EQ(n.Servico.Valores.tribMun.tribISSQN, tiNenhum);
  EXPECT_EQ(n.Servico.Valores.tribMun.tpRetISSQN, trNaoInformado);
  EXPECT_EQ(n.Servico.Valores.tribFed.tpRetPisCofins, trpcNenhum);  // not stated
  EXPECT_EQ(n.Servico.Valores.totTrib.indTotTrib, indNao);

  // National result and IBS/CBS groups.
  EXPECT_EQ(n.infNFSe.ambGer, agPrefeitura);
  EXPECT_EQ(n.infNFSe.tpEmis, tePadraoNacional);
  EXPECT_EQ(n.infNFSe.procEmi, peWebService);
  EXPECT_EQ(n.IBSCBS.finNFSe, fnfsRegular);
  EXPECT_EQ(n.IBSCBS.indFinal, ifNenhum);  // not stated
  EXPECT_EQ(n.IBSCBS.tpOper, togNenhum);
  EXPECT_EQ(n.IBSCBS.tpEnteGov, tcgNenhum);
  EXPECT_EQ(n.IBSCBS.indDest, idTomadorAdquirenteDestinatarioIguais);
  EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.CST, cstNenhum);
  EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.gTribRegular.CSTReg, cstNenhum);
  EXPECT_EQ(n.IBSCBS.valores.trib.gIBSCBS.cCredPres, cpNenhum);

  // Every list starts empty.
  EXPECT_EQ(n.Servico.ItemServico.Count() + n.Servico.Deducao.Count() + n.Servico.Imposto.Count() +
                n.Servico.Valores.DocDeducao.Count() + n.CondicaoPagamento.Parcelas.Count() + n.Quartos.Count() +
                n.email.Count() + n.Despesa.Count() + n.Genericos.Count() + n.IBSCBS.gRefNFSe.Count() +
                n.IBSCBS.valores.gReeRepRes.documentos.Count(),
            0);
}

// New and Add both append a default item and return a pointer to it. The list keeps ownership, so
// the tests write through the pointer and never delete it. The nested parts of an item can be read
// at once, with no separate step to create them.
TEST(NFSeDocumento, NewItemsHaveTheirDefaultsAndParts) {
  TNFSe n;
  TItemServicoCollectionItem* item = n.Servico.ItemServico.New();
  EXPECT_EQ(item->Unidade, "UN");
  EXPECT_EQ(item->TipoUnidade, tuHora);
  EXPECT_EQ(item->Tributavel, snSim);
  EXPECT_EQ(item->TribMunPrestador, snSim);
  EXPECT_EQ(item->DadosDeducao.TipoDeducao, tdNenhum);
  EXPECT_TRUE(item->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj.empty());

  TDocDeducaoCollectionItem* doc = n.Servico.Valores.DocDeducao.Add();
  EXPECT_EQ(doc->tpDedRed, drNenhum);
  EXPECT_EQ(doc->dtEmiDoc, 0);
  EXPECT_TRUE(doc->fornec.RazaoSocial.empty());

  TDeducaoCollectionItem* ded = n.Servico.Deducao.New();
  EXPECT_EQ(ded->DeducaoPor, dpNenhum);
  EXPECT_EQ(ded->TipoDeducao, tdNenhum);

  TdocumentosCollectionItem* d = n.IBSCBS.valores.gReeRepRes.documentos.Add();
  EXPECT_EQ(d->dFeNacional.tipoChaveDFe, tcNaoInformado);
  EXPECT_EQ(d->tpReeRepRes, trrrNenhum);
  EXPECT_EQ(d->fornec.cNaoNIF, tnnNaoInformado);
}

// Cnpj and SetCnpj work on the same string as CpfCnpj, checked in both directions. The text is
// kept as given, punctuation included, and a CPF comes back through Cnpj() just as a CNPJ does, so
// the accessor's name says nothing about which kind is held.
TEST(NFSeDocumento, CnpjIsASecondNameForCpfCnpj) {
  TIdentificacao id;
  id.SetCnpj("12.345.678/0001-95");
  EXPECT_EQ(id.CpfCnpj, "12.345.678/0001-95");
  id.CpfCnpj = "123.456.789-09";
  EXPECT_EQ(id.Cnpj(), "123.456.789-09");
}

// Fills two groups of fields, calls Clear once and checks that the first group is back at its
// defaults and the second is untouched. Clear is a partial reset: a document reused after it still
// carries the previous parties, values, batch number and key, so the caller must overwrite those
// or start from a new TNFSe.
TEST(NFSeDocumento, ClearResetsOnlyWhatItOwns) {
  TNFSe n;
  // Fields that Clear resets.
  n.NomeArq = "a.xml";
  // The values in this group differ from the ones expected after Clear. Setting trRPS here, for
  // example, would let the test pass even if Clear ignored the field.
  n.IdentificacaoRps.Tipo = trCupom;
  n.DataEmissao = 45000;
  n.NaturezaOperacao = no5;
  n.RegimeEspecialTributacao = retEstimativa;
  n.OptanteSimplesNacional = snSim;
  n.StatusRps = srCancelado;
  n.RpsSubstituido.Numero = "7";
  n.RpsSubstituido.Serie = "B";
  n.RpsSubstituido.Tipo = trCupom;
  n.SituacaoNfse = snCancelado;
  n.NfseCancelamento.DataHora = 45001;
  n.Numero = "123";
  n.CodigoVerificacao = "XYZ";
  n.Competencia = 45000;
  n.InformacoesComplementares = "info";
  n.ValorCredito = 3;
  n.Canhoto = tcRodape;
  n.LogradouLocalPrestacaoServico = llpPrestador;
  n.verAplic = "1.0";
  n.OptanteSN = osnOptanteMEI;
  n.RegimeApuracaoSN = raFederaisSN;
  // One item per list, so the later count of 0 can only come from Clear emptying it.
  n.Servico.ItemServico.New();
  n.Servico.Deducao.New();
  n.CondicaoPagamento.Parcelas.New();
  n.Quartos.New();
  n.email.New();
  n.Despesa.New();
  n.Genericos.New();
  // Fields that Clear keeps.
  n.IdentificacaoRps.Numero = "10";
  // Clear splits this group: Tipo goes back to trRPS while Numero and Serie stay. RpsSubstituido,
  // with the same three fields, loses all of them.
  n.IdentificacaoRps.Serie = "A";
  n.NumeroLote = "5";
  n.ChaveAcesso = "CH";
  n.Link = "http://x";
  n.Situacao = 4;
  // The default is snSim, so snNao is the value that shows the field was kept rather than reset.
  n.Producao = snNao;
  n.Prestador.RazaoSocial = "P";
  n.Tomador.RazaoSocial = "T";
  n.Intermediario.RazaoSocial = "I";
  n.ValoresNfse.ValorIss = 9;
  n.infNFSe.nNFSe = "77";
  n.infNFSe.emit.RazaoSocial = "E";
  n.infNFSe.IBSCBS.totCIBS.vTotNF = 8;
  // The cancellation group is split too: DataHora returns to 0, but Sucesso, ID and Pedido
  // survive. After Clear, Sucesso can thus be true with no date beside it.
  n.NfseCancelamento.Sucesso = true;
  n.NfseCancelamento.ID = "C1";
  n.NfseCancelamento.Pedido.CodigoCancelamento = "2";
  n.Servico.Valores.ValorServicos = 100;
  // Within the service, ItemServico and Deducao are emptied, but Imposto and the DocDeducao list
  // inside Valores are not.
  n.Servico.Imposto.New();
  n.Servico.Valores.DocDeducao.New();
  n.Servico.Valores.DocDeducao.New();
  n.IBSCBS.cIndOp = "123456";
  n.IBSCBS.dest.xNome = "D";
  // Three items here against two in DocDeducao, so the counts checked later also show that no
  // single item was dropped.
  for (int i = 0; i < 3; ++i) n.IBSCBS.gRefNFSe.New();
  n.IBSCBS.valores.gReeRepRes.documentos.New();
  n.Servico.Valores.tribFed.vPis = 1.5;

  n.Clear();

  EXPECT_TRUE(n.NomeArq.empty());
  EXPECT_EQ(n.IdentificacaoRps.Tipo, trRPS);
  EXPECT_EQ(n.DataEmissao, 0);
  // Resetting means returning to the construction default, which is not always a neutral code: no1
  // here is the same value a new document has.
  EXPECT_EQ(n.NaturezaOperacao, no1);
  EXPECT_EQ(n.RegimeEspecialTributacao, retNenhum);
  EXPECT_EQ(n.OptanteSimplesNacional, snNao);
  EXPECT_EQ(n.StatusRps, srNormal);
  EXPECT_TRUE(n.RpsSubstituido.Numero.empty());
  EXPECT_TRUE(n.RpsSubstituido.Serie.empty());
  EXPECT_EQ(n.RpsSubstituido.Tipo, trRPS);
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.NfseCancelamento.DataHora, 0);
  EXPECT_TRUE(n.Numero.empty());
  EXPECT_TRUE(n.CodigoVerificacao.empty());
  EXPECT_EQ(n.Competencia, 0);
  EXPECT_TRUE(n.InformacoesComplementares.empty());
  EXPECT_EQ(n.ValorCredito, 0);
  EXPECT_EQ(n.Canhoto, tcNenhum);
  EXPECT_EQ(n.LogradouLocalPrestacaoServico, llpTomador);
  EXPECT_TRUE(n.verAplic.empty());
  EXPECT_EQ(n.OptanteSN, osnNenhum);
  EXPECT_EQ(n.RegimeApuracaoSN, raNenhum);
  EXPECT_EQ(n.Servico.ItemServico.Count(), 0);
  EXPECT_EQ(n.Servico.Deducao.Count(), 0);
  EXPECT_EQ(n.CondicaoPagamento.Parcelas.Count(), 0);
  EXPECT_EQ(n.Quartos.Count(), 0);
  EXPECT_EQ(n.email.Count(), 0);
  EXPECT_EQ(n.Despesa.Count(), 0);
  EXPECT_EQ(n.Genericos.Count(), 0);

  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_EQ(n.IdentificacaoRps.Serie, "A");
  EXPECT_EQ(n.NumeroLote, "5");
  EXPECT_EQ(n.ChaveAcesso, "CH");
  EXPECT_EQ(n.Link, "http://x");
  EXPECT_EQ(n.Situacao, 4);
  EXPECT_EQ(n.Producao, snNao);
  EXPECT_EQ(n.Prestador.RazaoSocial, "P");
  EXPECT_EQ(n.Tomador.RazaoSocial, "T");
  EXPECT_EQ(n.Intermediario.RazaoSocial, "I");
  EXPECT_EQ(n.ValoresNfse.ValorIss, 9);
  EXPECT_EQ(n.infNFSe.nNFSe, "77");
  EXPECT_EQ(n.infNFSe.emit.RazaoSocial, "E");
  EXPECT_EQ(n.infNFSe.IBSCBS.totCIBS.vTotNF, 8);
  EXPECT_TRUE(n.NfseCancelamento.Sucesso);
  EXPECT_EQ(n.NfseCancelamento.ID, "C1");
  EXPECT_EQ(n.NfseCancelamento.Pedido.CodigoCancelamento, "2");
  EXPECT_EQ(n.Servico.Valores.ValorServicos, 100);
  EXPECT_EQ(n.Servico.Imposto.Count(), 1);
  EXPECT_EQ(n.Servico.Valores.DocDeducao.Count(), 2);
  EXPECT_EQ(n.IBSCBS.cIndOp, "123456");
  EXPECT_EQ(n.IBSCBS.dest.xNome, "D");
  EXPECT_EQ(n.IBSCBS.gRefNFSe.Count(), 3);
  EXPECT_EQ(n.IBSCBS.valores.gReeRepRes.documentos.Count(), 1);
  EXPECT_EQ(n.Servico.Valores.tribFed.vPis, 1.5);

  // A second Clear changes nothing further.
  n.Clear();
  EXPECT_EQ(n.Servico.Imposto.Count(), 1);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_EQ(n.NaturezaOperacao, no1);
}

// The two groups share field names such as ValorIss and Aliquota but not storage. One is written
// in each direction, so code that fills one group must not expect the other to follow.
TEST(NFSeDocumento, ValoresNfseAndInfNFSeValoresAreSeparate) {
  TNFSe n;
  n.ValoresNfse.ValorIss = 5;
  EXPECT_EQ(n.infNFSe.valores.ValorIss, 0);
  n.infNFSe.valores.Aliquota = 2;
  EXPECT_EQ(n.ValoresNfse.Aliquota, 0);
}

// Walks one list through adding, replacing, failed access, clearing and destruction, using the
// live count to show when items are freed.
TEST(NFSeColecao, NewAddItemsAndRange) {
  TContado::vivos = 0;
  {
    TContadoCollection l;
    TContado* a = l.New();
    TContado* b = l.Add();
    EXPECT_EQ(l.Count(), 2);
    // Items are numbered from 0 in the order they were added, and reading returns the same object
    // New or Add handed out, not a copy.
    EXPECT_EQ(l.Items(0), a);
    EXPECT_EQ(l.Items(1), b);
    EXPECT_EQ(TContado::vivos, 2);

    // Writing an index frees the item it replaces and keeps the count.
    l.SetItems(0, std::make_unique<TContado>());
    // The replacement briefly makes three live items, and freeing the old one brings the count
    // back to 2. The pointer a dangles from here on and must not be used.
    EXPECT_EQ(TContado::vivos, 2);
    EXPECT_EQ(l.Count(), 2);
    // Replacement happens in place: b has not shifted down into index 0.
    EXPECT_NE(l.Items(0), b);

    // Out of range, reading or writing: raises and changes nothing (the item given is
    // not leaked).
    EXPECT_THROW(l.Items(2), EListError);
    EXPECT_THROW(l.Items(-1), EListError);
    // The new item is built before the index is rejected, taking the count to 3. Its unique_ptr
    // destroys it as the exception unwinds, which gives the 2 checked next.
    EXPECT_THROW(l.SetItems(2, std::make_unique<TContado>()), EListError);
    EXPECT_EQ(TContado::vivos, 2);
    EXPECT_EQ(l.Count(), 2);

    l.Clear();
    EXPECT_EQ(TContado::vivos, 0);
    // Leaves one item alive at the end of the block, so the final count of 0 proves that the
    // list's destructor frees what it holds.
    l.New();
  }
  EXPECT_EQ(TContado::vivos, 0);
}

TEST(NFSeColecao, SettersTakeOverItemsOwnedOnce) {
  TContado::vivos = 0;
  {
    TContadoCollection held, given;
    // This item is the one that must disappear: three are created in total, and two remain after
    // ReplaceWith.
    held.New();
    TContado* g1 = given.New();
    TContado* g2 = given.New();
    // Moves the items across rather than copying them: the target drops its own, takes the others
    // in order at their old addresses, and leaves the source empty. Pointers such as g1 and g2
    // stay valid, now owned by held.
    held.ReplaceWith(given);
    EXPECT_EQ(TContado::vivos, 2);  // the item held before was destroyed
    EXPECT_EQ(given.Count(), 0);
    // ASSERT ends the test here if the count is wrong, because the reads below would otherwise
    // throw EListError.
    ASSERT_EQ(held.Count(), 2);
    EXPECT_EQ(held.Items(0), g1);
    EXPECT_EQ(held.Items(1), g2);
    // Source and target are the same list here, so dropping the target's items first would lose
    // them all.
    held.ReplaceWith(held);  // no-op on itself
    EXPECT_EQ(held.Count(), 2);
  }
  EXPECT_EQ(TContado::vivos, 0);

  TNFSe n;
  TItemServicoCollection itens;
  itens.New()->Descricao = "x";
  // The setter follows the same transfer rule, so the caller's list is empty afterwards and cannot
  // be used to fill a second document.
  n.Servico.SetItemServico(itens);
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  EXPECT_EQ(n.Servico.ItemServico.Items(0)->Descricao, "x");
  EXPECT_EQ(itens.Count(), 0);
}

// ---------------------------------------------------------------------------
// Consultation link

TEST(NFSeLink, NoParameterOrEmptyTemplateGivesEmpty) {
  TNFSe n;
  // A null parameter is a valid call that yields an empty link.
  EXPECT_EQ(n.LinkNFSe(nullptr), "");
  TLinkNFSeParam p;
  // Only the template of the environment not selected is filled, so falling back to it would show
  // up as a non-empty result.
  p.HomLinkURL = "https://h/%NumeroNFSe%";
  EXPECT_EQ(n.LinkNFSe(&p), "");  // production selected, its template empty
  // The value 1 selects HomLinkURL, while the default selects ProLinkURL. The filled and empty
  // templates are swapped to check the same rule from the other side.
  p.Ambiente = 1;
  p.ProLinkURL = "https://p/";
  p.HomLinkURL.clear();
  EXPECT_EQ(n.LinkNFSe(&p), "");
}

TEST(NFSeLink, PlaceholdersFromTheDocument) {
  TNFSe n;
  n.Numero = "123";
  n.CodigoVerificacao = "AB-12";
  n.ChaveAcesso = "3550308";
  n.Servico.Valores.ValorLiquidoNfse = 150.5;
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "12345678000195";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "998";
  n.infNFSe.ID = "NFS1";
  // The time of day is set although the template asks only for the date, so the expected text is
  // just 2024-03-05.
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 30, 0);

  TLinkNFSeParam p;
  p.ProLinkURL =
      "https://x/c?n=%NumeroNFSe%&v=%CodVerif%&a=%CodVerifSoAlfanum%&k=%ChaveAcesso%&s=%ValorServico%"
      "&c=%Cnpj%&m=%CnpjComMascara%&i=%InscMunic%&x=%xMunicipio%&id=%ID%&d=%DataEmissao:yyyy-mm-dd%&o=%Outro%";
  // The municipality is reduced to lower-case unaccented letters: the space and the accented
  // letters are dropped, not transliterated, so "São José" gives "sojos". An unknown name such as
  // %Outro% stays in the link as written.
  p.xMunicipio = "São José";
  EXPECT_EQ(n.LinkNFSe(&p),
            "https://x/c?n=123&v=AB-12&a=AB12&k=3550308&s=150,5&c=12345678000195&m=12.345.678/0001-95&i=998"
            "&x=sojos&id=NFS1&d=2024-03-05&o=%Outro%");
  // The parameter object keeps what it took from the document.
  EXPECT_EQ(p.NumNFSe, "123");
  // The amount has a decimal comma by default and no padding zeros: 150.5 becomes "150,5", not
  // "150,50".
  EXPECT_EQ(p.ValorServico, "150,5");
  EXPECT_EQ(p.CNPJ, "12345678000195");
  EXPECT_EQ(p.ID, "NFS1");

  // Reused for another document, the values taken stay.
  TNFSe outro;
  outro.Numero = "999";
  // The first call stored "123" in p.NumNFSe, and a filled field wins over the document, so 999 is
  // ignored. Use a new TLinkNFSeParam for each document. The 18 characters compared end just after
  // the first parameter.
  EXPECT_EQ(outro.LinkNFSe(&p).substr(0, 18), "https://x/c?n=123&");

  // The decimal separator of the amount is a setting.
  TLinkNFSeParam q;
  q.SeparadorDecimal = '.';
  q.ProLinkURL = "%ValorServico%";
  EXPECT_EQ(n.LinkNFSe(&q), "150.5");
}

// Values already in the parameter object take priority over the document's, so "DOC" must not
// appear. The mask is chosen by length: 11 digits get the CPF form, 14 the CNPJ form, and another
// length such as 5 passes through unchanged.
TEST(NFSeLink, GivenValuesWinAndMasks) {
  TNFSe n;
  n.CodigoVerificacao = "DOC";
  struct Caso {
    const char* cnpj;
    const char* esperado;
  } casos[] = {
      {"12345678909", "123.456.789-09"},
      {"12345678000195", "12.345.678/0001-95"},
      {"12345", "12345"},
  };
  for (const auto& c : casos) {
    // A new object per case, because LinkNFSe writes into the one it is given.
    TLinkNFSeParam p;
    p.CodVerificacao = "ABC-123";
    p.CNPJ = c.cnpj;
    p.ProLinkURL = "%CodVerif%|%CodVerifSoAlfanum%|%CnpjComMascara%";
    EXPECT_EQ(n.LinkNFSe(&p), std::string("ABC-123|ABC123|") + c.esperado) << c.cnpj;
  }
  // A blank value counts as given.
  TLinkNFSeParam p;
  // Only an empty string lets the document's value in. A single space is not empty, so "5" is
  // ignored and the space is encoded as %20.
  p.NumNFSe = " ";
  n.Numero = "5";
  p.ProLinkURL = "n=%NumeroNFSe%";
  EXPECT_EQ(n.LinkNFSe(&p), "n=%20");
}

TEST(NFSeLink, BlankDocumentAndDatePlaceholders) {
  TNFSe n;
  TLinkNFSeParam p;
  // With nothing filled in, the amount prints as 0, the number as nothing, and an empty date
  // format falls back to day/month/year.
  p.ProLinkURL = "v=%ValorServico%&n=%NumeroNFSe%&d=%DataEmissao:%";
  EXPECT_EQ(n.LinkNFSe(&p), "v=0&n=&d=30/12/1899");

  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 30, 0);
  // The first date placeholder supplies the format, and its exact text is replaced wherever it
  // recurs. With yyyy first and mm second, only the yyyy one is filled; two yyyy ones both are.
  // The 14:30 set above prints as 00:00, and the space in that format becomes %20.
  struct Caso {
    const char* modelo;
    const char* esperado;
  } casos[] = {
      {"%DataEmissao:%", "05/03/2024"},
      {"%DataEmissao:dd/mm/yyyy hh:nn%", "05/03/2024%2000:00"},  // time of day dropped
      {"%DataEmissao:yyyy%-%DataEmissao:mm%", "2024-%DataEmissao:mm%"},  // only the first
      {"a%DataEmissao:yyyy%b%DataEmissao:yyyy%", "a2024b2024"},  // every copy of that one
      {"x%DataEmissao:yyyy", "x%DataEmissao:yyyy"},  // no closing '%'
  };
  for (const auto& c : casos) {
    TLinkNFSeParam q;
    q.ProLinkURL = c.modelo;
    EXPECT_EQ(n.LinkNFSe(&q), c.esperado) << c.modelo;
  }
}

// Encoding applies to inserted values, not to the template, whose own & and = must keep separating
// the parameters.
TEST(NFSeLink, ValuesThatWouldBreakTheAddressAreEncoded) {
  TNFSe n;
  TLinkNFSeParam p;
  p.NumNFSe = "1&2#3?4%5 \"6'";
  // Encoding works on UTF-8 bytes, so this one letter becomes two escapes, %C3%A9.
  p.InscMun = "é";
  p.ChaveAcesso = "%Cnpj%";  // a value never turns into a placeholder
  // Makes a second round of substitution visible: if the inserted "%Cnpj%" were expanded, the link
  // would end in k=X instead of k=%25Cnpj%25.
  p.CNPJ = "X";
  p.ProLinkURL = "n=%NumeroNFSe%&i=%InscMunic%&k=%ChaveAcesso%";
  EXPECT_EQ(n.LinkNFSe(&p), "n=1%262%233%3F4%255%20%226%27&i=%C3%A9&k=%25Cnpj%25");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
